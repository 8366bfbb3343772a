/*
 * Implements the episode record. Writes go through beginWrite and endWrite, so a write to a
 * deleted record is dropped. A progress write also signals the owning season, because a season's
 * progress is computed from its episodes. The season link is resolved lazily from the stored
 * season row and cached as a weak pointer.
 */
#include "Tavio_tvOS/watch_history/WatchedEpisodeData.h"

#include "Tavio_tvOS/watch_history/WatchedSeasonData.h"
#include "Tavio_tvOS/watch_history/WatchedStore.h"

namespace tavio {

WatchedEpisodeData::WatchedEpisodeData(WatchedStore *store, QString id, QDateTime lastUpdated, qint64 number,
                                       double time, float progress)
    : WatchedEntity(Kind::Episode, store, std::move(id), std::move(lastUpdated)), m_number(number), m_time(time),
      m_progress(progress) {}

void WatchedEpisodeData::setTime(double time) {
    if (!beginWrite())
        return;
    m_time = time;
    endWrite();
}

void WatchedEpisodeData::setProgress(float progress) {
    if (!beginWrite())
        return;
    m_progress = progress;
    endWrite();
    // Runs after endWrite, so the season's listeners read the new progress; only a season already
    // resolved into m_season is signalled, and the store is not read for it.
    notifySeason();
}

std::shared_ptr<WatchedSeasonData> WatchedEpisodeData::season() const {
    if (auto season = m_season.lock())
        return season;
    // When the cached link has expired and the record is live, the season is looked up again
    // through the store by its row, which returns the registry's object or reads the row once.
    if (m_store && m_seasonPk != 0 && !m_deleted) // a deleted record's row may be reused
        m_season = m_store->seasonForPk(m_seasonPk);
    return m_season.lock();
}

void WatchedEpisodeData::notifySeason() {
    if (auto s = m_season.lock())
        Q_EMIT s->changed();
}

WatchedFetchRequest<WatchedEpisodeData> WatchedEpisodeData::fetchRequestForId(const QString &id) {
    return {WatchedFetchSpec::Predicate::IdEquals, id};
}

} // namespace tavio
