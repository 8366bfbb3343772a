#pragma once

#include "MirelKit/Vx2Service.h"
#include "MirelKit/VxShow.h"
#include "platform/Publisher.h"

#include <QHash>

#include <optional>

namespace tavio {

// The first page of every category row of one kind of title, asked for as the app starts, before any
// service or screen is built, so the answers come while they are. A row takes its first page from
// here once; any later page, and any other kind, is asked for as usual.
class HomeRowsPreload {
public:
    // Sends the requests now, through a catalogue client of its own (the catalogue needs no login).
    explicit HomeRowsPreload(MirelKit::VxFilterType type);

    // The first page of a row of this kind, the first time it is asked for; none after that.
    std::optional<platform::Publisher<QList<MirelKit::VxShow>>> take(MirelKit::VxFilterType type,
                                                                     MirelKit::VxCategoryItem category);

private:
    MirelKit::Vx2Service m_service;
    MirelKit::VxFilterType m_type;
    QHash<int, platform::Publisher<QList<MirelKit::VxShow>>> m_pages; // by category
};

} // namespace tavio
