/*
 * Wraps any catalogue record as a list item without checks. The constructor copies id and source,
 * takes the media type from the source's info labels, picks English and localized labels, then
 * derives the title from the localized labels if present, else the English ones. The mock helpers
 * build from the sample media.
 */
#include "MirelKit/VxShow.h"

#include "MirelKit/resource_bundle_accessor.h"

using namespace Qt::StringLiterals;

namespace MirelKit {

namespace {

// Movies and shows: the labels' title or "Unknown title"; seasons and episodes: their number and word.
QString titleFor(const VxSource &source, VxMediaType type, const std::optional<VxI18NInfoLabels> &labels) {
    // A title in the chosen labels wins for every type.
    if (labels && labels->title())
        return *labels->title();
    const VxInfoLabels &info = source.infoLabels();
    switch (type) {
    case VxMediaType::movie:
    case VxMediaType::tvshow:
        return u"Unknown title"_s;
    case VxMediaType::season:
        // Season 2 gives "2 - " plus the localized word; without a number only the word.
        return info.season() ? QString::number(*info.season()) + u" - "_s + localized(u"mirelKit.season"_s)
                             : localized(u"mirelKit.season"_s);
    case VxMediaType::episode:
        return info.episode() ? QString::number(*info.episode()) + u" - "_s + localized(u"mirelKit.episode"_s)
                              : localized(u"mirelKit.episode"_s);
    }
    return u"Unknown title"_s;
}

} // namespace

// The initializers after m_source read it, so m_source must stay declared before m_mediaType and
// both label fields; the title is set in the body because it needs those labels.
VxShow::VxShow(VxMedia media)
    : m_id(media.id()), m_source(media.source()), m_mediaType(m_source.infoLabels().mediatype()),
      m_enInfoLabels(VxI18NInfoLabels::enInfoLabels(m_source.i18NInfoLabels())),
      m_locInfoLabels(VxI18NInfoLabels::locInfoLabels(m_source.i18NInfoLabels())) {
    m_title = titleFor(m_source, m_mediaType, m_locInfoLabels ? m_locInfoLabels : m_enInfoLabels);
}

std::optional<VxShow> VxShow::mock() {
    std::optional<VxMedia> media = VxMedia::mock();
    return media ? std::optional(VxShow(std::move(*media))) : std::nullopt;
}

QList<VxShow> VxShow::mockCollection() {
    const std::optional<VxShow> show = mock();
    // Three copies of one show, equal to each other by id.
    return show ? QList<VxShow>{*show, *show, *show} : QList<VxShow>{};
}

} // namespace MirelKit
