/*
 * Implements the season record. A season owns its episode list, which is loaded lazily, and from
 * it computes finished counts, progress and the latest episode. Episodes are attached through
 * addEpisodesObject, which delegates the linking to the store. The show link, like the episode's
 * season link, is resolved lazily from the stored row.
 */
#include "Tavio_tvOS/watch_history/WatchedSeasonData.h"

#include "Tavio_tvOS/watch_history/WatchHistoryLog.h"
#include "Tavio_tvOS/watch_history/WatchedEpisodeData.h"
#include "Tavio_tvOS/watch_history/WatchedShowData.h"
#include "Tavio_tvOS/watch_history/WatchedStore.h"

#include <algorithm>
#include <limits>

namespace tavio {

WatchedSeasonData::WatchedSeasonData(WatchedStore *store, QString id, QDateTime lastUpdated, qint64 number,
                                     qint64 totalEpisodesCount)
    : WatchedEntity(Kind::Season, store, std::move(id), std::move(lastUpdated)), m_number(number),
      m_totalEpisodesCount(totalEpisodesCount) {}

// episodes() may load from the file on first use. Only episodes passing isWatchedProgress count.
int WatchedSeasonData::finishedEpisodesCount() const {
    const auto all = episodes();
    return int(std::count_if(all.cbegin(), all.cend(), [](const auto &e) { return e->isWatched(); }));
}

// For example, 3 finished of 10 gives 0.3. A total of 0 gives NaN with none finished, so the
// season is not watched. With any finished it gives +inf, so the season counts as watched.
float WatchedSeasonData::progress() const {
    const auto finished = float(finishedEpisodesCount());
    const auto total = float(m_totalEpisodesCount);
    // Spelled out so the IEEE result for a zero count does not depend on the compiler's division.
    if (total == 0.0f)
        return finished > 0.0f ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
    return finished / total;
}

bool WatchedSeasonData::isCompleted() const {
    return finishedEpisodesCount() == m_totalEpisodesCount;
}

// The strict comparison makes max_element return the first of equal maxima, which is the earliest
// in list order. An empty list yields null.
std::shared_ptr<WatchedEpisodeData> WatchedSeasonData::latestEpisode() const {
    const auto all = episodes();
    const auto it = std::max_element(all.cbegin(), all.cend(),
                                     [](const auto &a, const auto &b) { return a->lastUpdated() < b->lastUpdated(); });
    return it == all.cend() ? nullptr : *it;
}

// A failed load is only logged, and the list already held in memory is still returned.
QList<std::shared_ptr<WatchedEpisodeData>> WatchedSeasonData::episodes() const {
    if (m_store) {
        if (const auto error = m_store->ensureEpisodesLoaded(*this))
            qCWarning(lcWatchHistory) << "cannot read the records of" << id() << ":" << error->description();
    }
    return WatchedStore::alive(m_episodes);
}

// The link is made by the store. changed is emitted here because the episode set, and with it the
// progress, has changed.
void WatchedSeasonData::addEpisodesObject(const std::shared_ptr<WatchedEpisodeData> &episode) {
    if (!episode || !beginWrite())
        return;
    m_store->relate(std::static_pointer_cast<WatchedSeasonData>(shared_from_this()), episode);
    Q_EMIT changed();
}

// Resolved like WatchedEpisodeData::season(): the weak link is cached, and the row is reread only
// while the record is live.
std::shared_ptr<WatchedShowData> WatchedSeasonData::show() const {
    if (auto show = m_show.lock())
        return show;
    if (m_store && m_showPk != 0 && !m_deleted) // a deleted record's row may be reused
        m_show = m_store->showForPk(m_showPk);
    return m_show.lock();
}

WatchedFetchRequest<WatchedSeasonData> WatchedSeasonData::fetchRequestForId(const QString &id) {
    return {WatchedFetchSpec::Predicate::IdEquals, id};
}

WatchedFetchRequest<WatchedSeasonData> WatchedSeasonData::fetchRequestForShowId(const QString &showId) {
    return {WatchedFetchSpec::Predicate::ShowIdEquals, showId};
}

// Null entries are skipped. With the strict comparison, of seasons with equal instants the
// earliest in the list wins.
std::shared_ptr<WatchedSeasonData> latestWatchedSeason(const QList<std::shared_ptr<WatchedSeasonData>> &seasons) {
    std::shared_ptr<WatchedSeasonData> latest;
    for (const auto &season : seasons) {
        if (season && (!latest || season->lastUpdated() > latest->lastUpdated()))
            latest = season;
    }
    return latest;
}

} // namespace tavio
