#pragma once

#include "MirelKit/VxFilterResult.h"
#include "MirelKit/VxMediaItem.h"

#include <QHash>

namespace MirelKit {

// A catalogue title in a list: a movie, a TV show, or whatever record a listing returns.
class VxShow final : public VxMediaItem {
public:
    // Built by the catalogue service from every record of a page; accepts every record.
    explicit VxShow(VxMedia media);

    const QString &id() const override { return m_id; }
    QString title() const override { return m_title; }
    const VxSource &source() const override { return m_source; }
    VxMediaType mediaType() const override { return m_mediaType; }
    const std::optional<VxI18NInfoLabels> &enInfoLabels() const override { return m_enInfoLabels; }
    const std::optional<VxI18NInfoLabels> &locInfoLabels() const override { return m_locInfoLabels; }

    // A show from the first record of the sample page; none when that page has no record.
    static std::optional<VxShow> mock();
    // Three such shows (all equal); empty without a sample record.
    static QList<VxShow> mockCollection();

    bool operator==(const VxShow &other) const { return m_id == other.m_id; }

private:
    QString m_id;
    QString m_title;
    VxSource m_source;
    VxMediaType m_mediaType;
    std::optional<VxI18NInfoLabels> m_enInfoLabels;
    std::optional<VxI18NInfoLabels> m_locInfoLabels;
};

inline size_t qHash(const VxShow &show, size_t seed = 0) {
    return qHash(show.id(), seed);
}

} // namespace MirelKit
