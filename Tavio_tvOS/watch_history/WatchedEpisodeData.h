/*
 * Declares the episode record: a constant number, a mutable playback time and progress, and a link
 * to its season that is held by row number and resolved on demand.
 */
#pragma once

#include "Tavio_tvOS/watch_history/WatchedEntity.h"
#include "Tavio_tvOS/watch_history/WatchedFetchRequest.h"

namespace tavio {

class WatchedSeasonData;

// The watch record of one episode that was played or marked.
class WatchedEpisodeData final : public WatchedEntity {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Watch records come from the watch history.")
    Q_PROPERTY(qint64 number READ number CONSTANT)
    Q_PROPERTY(double time READ time NOTIFY changed)

public:
    // Compile-time kind used by WatchedFetchRequest to fill in the entity, and by
    // WatchedQuery::recordsAs and first to check a list's kind before a static cast.
    static constexpr Kind kKind = Kind::Episode;

    qint64 number() const { return m_number; }
    double time() const { return m_time; }
    void setTime(double time);
    float progress() const override { return m_progress; }
    void setProgress(float progress);
    std::shared_ptr<WatchedSeasonData> season() const;

    static WatchedFetchRequest<WatchedEpisodeData> fetchRequest() { return {}; }
    static WatchedFetchRequest<WatchedEpisodeData> fetchRequestForId(const QString &id);

private:
    friend class WatchedStore;
    friend class WatchedSeasonData;
    WatchedEpisodeData(WatchedStore *store, QString id, QDateTime lastUpdated, qint64 number, double time,
                       float progress);
    // The season's progress follows its episodes.
    void notifySeason();

    const qint64 m_number;
    double m_time = 0;
    float m_progress = 0;
    // The season's row; 0 while the season is unsaved, and save() copies the season's new row into
    // it once numbers are handed out.
    qint64 m_seasonPk = 0;
    // Weak, so an episode never keeps its season alive; mutable so the const season() accessor can
    // cache what it resolved.
    mutable std::weak_ptr<WatchedSeasonData> m_season;
};

} // namespace tavio
