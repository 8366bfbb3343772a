#pragma once

#include "MirelKit/VxEpisode.h"
#include "Tavio_tvOS/watch_history/WatchedEpisodeData.h"

#include <QHashFunctions>

#include <memory>

namespace tavio {

// A catalogue episode with its watch record, when it has one.
struct EpisodeWithWatchData {
    MirelKit::VxEpisode episode;
    std::shared_ptr<WatchedEpisodeData> watchedData;

    // Episodes compare as catalogue items (by id); records by identity, never by content.
    friend bool operator==(const EpisodeWithWatchData &a, const EpisodeWithWatchData &b) {
        return a.episode == b.episode && a.watchedData == b.watchedData;
    }
};

// The episode's id, then 0 without a record, or 1 and the record object's identity.
size_t qHash(const EpisodeWithWatchData &value, size_t seed = 0);

} // namespace tavio
