/*
 * Turns a generic catalogue record into an episode after checking that it carries what an episode
 * needs, and gives it a title with fallbacks. The private constructor only copies id and source.
 * make() then fills number, season number, show id and both label sets from the checked optionals.
 */
#include "MirelKit/VxEpisode.h"

#include "MirelKit/SampleRecords.h"
#include "MirelKit/resource_bundle_accessor.h"

using namespace Qt::StringLiterals;

namespace MirelKit {

QString VxEpisode::EpisodeError::description() const {
    switch (kind) {
    case Kind::wrongType:
        return u"Failed episode: wrong type"_s;
    case Kind::number:
        return u"Failed episode: missing number"_s;
    case Kind::notTVShowID:
        return u"Failed episode: missing tv show id"_s;
    case Kind::seasonNumber:
        return u" Failed episode: missing season number"_s;
    }
    // Reached only if kind holds a value outside the enumeration.
    return {};
}

VxEpisode::VxEpisode(VxMedia media) : m_id(media.id()), m_source(media.source()) {}

platform::Result<VxEpisode> VxEpisode::make(VxMedia media) {
    const VxInfoLabels &info = media.source().infoLabels();
    // Checks run in this order and stop at the first failure, so a record lacking several fields
    // reports only the earliest one.
    if (info.mediatype() != VxMediaType::episode)
        return EpisodeError{EpisodeError::Kind::wrongType};
    if (!info.episode())
        return EpisodeError{EpisodeError::Kind::number};
    if (!media.source().rootParent())
        return EpisodeError{EpisodeError::Kind::notTVShowID};
    if (!info.season())
        return EpisodeError{EpisodeError::Kind::seasonNumber};

    VxEpisode episode(std::move(media));
    // media was moved into the episode, so the fields are read from the episode's own copy of the
    // source.
    const VxSource &source = episode.m_source;
    episode.m_number = *source.infoLabels().episode();
    episode.m_tvShowID = *source.rootParent();
    episode.m_seasonNumber = *source.infoLabels().season();
    episode.m_locInfoLabels = VxI18NInfoLabels::locInfoLabels(source.i18NInfoLabels());
    episode.m_enInfoLabels = VxI18NInfoLabels::enInfoLabels(source.i18NInfoLabels());
    return episode;
}

QString VxEpisode::title() const {
    if (m_locInfoLabels && m_locInfoLabels->title())
        return *m_locInfoLabels->title();
    if (m_enInfoLabels && m_enInfoLabels->title())
        return *m_enInfoLabels->title();
    // Example: number 3 with neither label title gives "3 - " followed by the localized
    // mirelKit.episode text.
    return QString::number(m_number) + u" - "_s + localized(u"mirelKit.episode"_s);
}

std::optional<VxEpisode> VxEpisode::mock() {
    return sampleItem<VxEpisode>(u"sample_episode"_s, "MirelKit/VxEpisode:");
}

QList<VxEpisode> VxEpisode::mockCollection() {
    return sampleCollection<VxEpisode>();
}

} // namespace MirelKit
