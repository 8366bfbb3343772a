/*
 * Builds a season from a catalogue record only after three checks, in the order type, season
 * number, show id, and gives the fixed text for each refusal. make reads what it checks from the
 * media before moving it into the private constructor, which copies only id and source; the rest
 * (labels, counts, dates, title) is then filled from the copied source.
 */
#include "MirelKit/VxSeason.h"

#include "MirelKit/SampleRecords.h"
#include "MirelKit/resource_bundle_accessor.h"

using namespace Qt::StringLiterals;

namespace MirelKit {

// The return after the switch is reached only for a value outside the enum.
QString VxSeason::SeasonError::description() const {
    switch (kind) {
    case Kind::showType:
        return u"Failed Season - wrong show type"_s;
    case Kind::noSeasonNumber:
        return u"Failed Season - no number"_s;
    case Kind::notTVShowID:
        return u"Failed Season - no root parent id"_s;
    }
    return {};
}

VxSeason::VxSeason(VxMedia media) : m_id(media.id()), m_source(media.source()) {}

platform::Result<VxSeason> VxSeason::make(VxMedia media) {
    const VxInfoLabels &info = media.source().infoLabels();
    if (info.mediatype() != VxMediaType::season)
        return SeasonError{SeasonError::Kind::showType};
    if (!info.season())
        return SeasonError{SeasonError::Kind::noSeasonNumber};
    if (!media.source().rootParent())
        return SeasonError{SeasonError::Kind::notTVShowID};
    // `info` points into `media`: read it before the move.
    const qint64 number = *info.season();

    VxSeason season(std::move(media));
    const VxSource &source = season.m_source;
    season.m_locInfoLabels = VxI18NInfoLabels::locInfoLabels(source.i18NInfoLabels());
    season.m_enInfoLabels = VxI18NInfoLabels::enInfoLabels(source.i18NInfoLabels());
    season.m_number = number;
    // A record without a children count gives 0 episodes rather than failing.
    season.m_episodesCount = source.childrenCount().value_or(0);
    season.m_tvShowID = *source.rootParent();
    // Missing dates take the clock at build time, so two builds of the same record can differ
    // here; equality and hashing use only the id.
    season.m_dateAdded = source.infoLabels().dateadded().value_or(QDateTime::currentDateTimeUtc());
    season.m_premiered = source.infoLabels().premiered().value_or(QDateTime::currentDateTimeUtc());
    // Localized labels win over English ones; with neither title, number 3 gives "3 - " followed
    // by the localized season word.
    const std::optional<VxI18NInfoLabels> &labels =
        season.m_locInfoLabels ? season.m_locInfoLabels : season.m_enInfoLabels;
    season.m_title = labels && labels->title()
                         ? *labels->title()
                         : QString::number(season.m_number) + u" - "_s + localized(u"mirelKit.season"_s);
    return season;
}

std::optional<VxSeason> VxSeason::mock() {
    return sampleItem<VxSeason>(u"sample_season"_s, "MirelKit/VxSeason:");
}

QList<VxSeason> VxSeason::mockCollection() {
    return sampleCollection<VxSeason>();
}

} // namespace MirelKit
