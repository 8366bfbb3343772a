/*
 * Gives PlayableItem its id and equality by checking which variant case it holds.
 */
#include "Tavio_tvOS/watch_history/PlayableItem.h"

namespace tavio {

QString PlayableItem::id() const {
    if (const auto *show = asRootShow())
        return show->show.id();
    // Not a root show, so the variant holds an episode.
    return asEpisode()->episode.episode.id();
}

bool operator==(const PlayableItem &a, const PlayableItem &b) {
    if (const auto *show = a.asRootShow()) {
        const auto *other = b.asRootShow();
        return other && *show == *other;
    }
    const auto *episode = a.asEpisode();
    const auto *other = b.asEpisode();
    // Records compare by identity, so the same episode with another record object is unequal.
    return other && episode->episode == other->episode && episode->season == other->season;
}

} // namespace tavio
