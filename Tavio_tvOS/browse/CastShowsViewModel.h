#pragma once

#include "MirelKit/VxCast.h"
#include "Tavio_tvOS/browse/ShowWallViewModeling.h"
#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/DependencyManager.h"
#include "platform/Publisher.h"

namespace tavio {

// The wall of one cast member's titles, newest first, 100 a page, merged without duplicates. The
// first page is asked for at construction; a member without a name gets the wall "Cast shows" that
// never loads.
class CastShowsViewModel : public ShowWallViewModeling {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The cast wall is built from a cast member.")

public:
    explicit CastShowsViewModel(MirelKit::VxCast cast, QObject *parent = nullptr);

    QString title() const override;
    const MirelKit::VxCast &cast() const { return m_cast; }
    int fetchedPages() const { return m_fetchedPages; }

    void fetchNextShows() override { fetch(m_fetchedPages + 1); }
    virtual void fetch(int page);

    platform::CancellableSet cancelables;

private:
    void received(int page, const QList<MirelKit::VxShow> &shows);

    Inject<AppData> m_appData;
    MirelKit::VxCast m_cast;
    int m_fetchedPages = 0;
};

} // namespace tavio
