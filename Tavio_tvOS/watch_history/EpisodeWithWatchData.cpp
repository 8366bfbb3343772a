/*
 * Hashes an episode with its record in line with its operator==.
 */
#include "Tavio_tvOS/watch_history/EpisodeWithWatchData.h"

namespace tavio {

size_t qHash(const EpisodeWithWatchData &value, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, value.episode.id());
    // The 0 or 1 tag keeps "no record" apart from any pointer value.
    if (!value.watchedData)
        return combine(seed, 0);
    seed = combine(seed, 1);
    return combine(seed, quintptr(value.watchedData.get()));
}

} // namespace tavio
