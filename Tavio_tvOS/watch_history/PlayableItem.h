#pragma once

#include "MirelKit/VxSeason.h"
#include "Tavio_tvOS/watch_history/EpisodeWithWatchData.h"
#include "Tavio_tvOS/watch_history/ShowWithWatchData.h"

#include <QString>

#include <variant>

namespace tavio {

// What the Play button or an episode tile is about to play: the title itself, or one episode of
// one season.
class PlayableItem {
public:
    struct Episode {
        EpisodeWithWatchData episode;
        MirelKit::VxSeason season;
    };

    static PlayableItem rootShow(ShowWithWatchData show) { return PlayableItem(std::move(show)); }
    static PlayableItem episode(EpisodeWithWatchData episode, MirelKit::VxSeason season) {
        return PlayableItem(Episode{std::move(episode), std::move(season)});
    }

    const std::variant<ShowWithWatchData, Episode> &value() const { return m_value; }
    const ShowWithWatchData *asRootShow() const { return std::get_if<ShowWithWatchData>(&m_value); }
    const Episode *asEpisode() const { return std::get_if<Episode>(&m_value); }

    // The title's id for a title, the episode's id for an episode (the season plays no part).
    QString id() const;

    // Different cases never compare equal; an episode also needs a season of the same id.
    friend bool operator==(const PlayableItem &a, const PlayableItem &b);

private:
    explicit PlayableItem(ShowWithWatchData show) : m_value(std::move(show)) {}
    explicit PlayableItem(Episode episode) : m_value(std::move(episode)) {}

    std::variant<ShowWithWatchData, Episode> m_value;
};

} // namespace tavio
