#pragma once

#include "Tavio_tvOS/watch_history/WatchedEntity.h"
#include "Tavio_tvOS/watch_history/WatchedFetchRequest.h"

#include <QList>

namespace tavio {

class WatchedShowData;
class WatchedEpisodeData;

// The watch record of one season in which at least one episode has a record.
class WatchedSeasonData final : public WatchedEntity {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Watch records come from the watch history.")
    Q_PROPERTY(qint64 number READ number CONSTANT)
    Q_PROPERTY(qint64 totalEpisodesCount READ totalEpisodesCount CONSTANT)
    Q_PROPERTY(bool isCompleted READ isCompleted NOTIFY changed)

public:
    static constexpr Kind kKind = Kind::Season;

    qint64 number() const { return m_number; }
    // The catalogue's episode count when the record was created; never updated.
    qint64 totalEpisodesCount() const { return m_totalEpisodesCount; }

    // Finished episodes divided by the catalogue count, unguarded: NaN or +inf for a count of 0.
    float progress() const override;
    // Exactly as many finished episodes as the catalogue count.
    bool isCompleted() const;
    // The episode record with the newest last-updated instant, or none.
    std::shared_ptr<WatchedEpisodeData> latestEpisode() const;

    QList<std::shared_ptr<WatchedEpisodeData>> episodes() const;
    void addEpisodesObject(const std::shared_ptr<WatchedEpisodeData> &episode);
    std::shared_ptr<WatchedShowData> show() const;

    static WatchedFetchRequest<WatchedSeasonData> fetchRequest() { return {}; }
    static WatchedFetchRequest<WatchedSeasonData> fetchRequestForId(const QString &id);
    // The seasons whose show has the catalogue id ("show.id == %@").
    static WatchedFetchRequest<WatchedSeasonData> fetchRequestForShowId(const QString &showId);

private:
    friend class WatchedStore;
    friend class WatchedShowData;
    friend class WatchedEpisodeData;
    WatchedSeasonData(WatchedStore *store, QString id, QDateTime lastUpdated, qint64 number, qint64 totalEpisodesCount);
    int finishedEpisodesCount() const;

    const qint64 m_number;
    const qint64 m_totalEpisodesCount;
    qint64 m_showPk = 0;
    mutable std::weak_ptr<WatchedShowData> m_show;
    mutable QList<std::weak_ptr<WatchedEpisodeData>> m_episodes;
    mutable bool m_episodesLoaded = false;
};

// The season with the newest last-updated instant, or none for an empty list.
std::shared_ptr<WatchedSeasonData> latestWatchedSeason(const QList<std::shared_ptr<WatchedSeasonData>> &seasons);

} // namespace tavio
