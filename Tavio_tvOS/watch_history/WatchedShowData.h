#pragma once

#include "MirelKit/VxFilterModel.h"
#include "Tavio_tvOS/watch_history/WatchedEntity.h"
#include "Tavio_tvOS/watch_history/WatchedFetchRequest.h"

#include <QList>

namespace tavio {

class WatchedSeasonData;

// The watch record of one catalogue title, a movie or a TV show.
class WatchedShowData final : public WatchedEntity {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Watch records come from the watch history.")
    Q_PROPERTY(double time READ time NOTIFY changed)
    Q_PROPERTY(QString type READ type CONSTANT)

public:
    static constexpr Kind kKind = Kind::Show;

    double time() const { return m_time; }
    void setTime(double time);
    float progress() const override { return m_progress; }
    void setProgress(float progress);
    // Media type text: "movie", "tvshow", "season" or "episode".
    QString type() const { return m_type; }

    // The seasons in which episodes were watched; empty for a movie.
    QList<std::shared_ptr<WatchedSeasonData>> seasons() const;
    void addSeasonsObject(const std::shared_ptr<WatchedSeasonData> &season);
    // The first season whose number matches, or none.
    std::shared_ptr<WatchedSeasonData> seasonNumbered(qint64 number) const;

    // Fetch requests: every show, the shows with a catalogue id, the shows of a type newest first.
    static WatchedFetchRequest<WatchedShowData> fetchRequest() { return {}; }
    static WatchedFetchRequest<WatchedShowData> fetchRequestForId(const QString &id);
    // The filter's raw text is compared as plain text: "*" matches only a record of type "*".
    static WatchedFetchRequest<WatchedShowData> fetchRequestForType(MirelKit::VxFilterType type);
    static WatchedFetchRequest<WatchedShowData> fetchRequestForTypeText(const QString &typeText);

private:
    friend class WatchedStore;
    WatchedShowData(WatchedStore *store, QString id, QDateTime lastUpdated, double time, float progress, QString type);

    double m_time = 0;
    float m_progress = 0;
    const QString m_type;
    // Loaded from the store on first use; the store keeps the records alive.
    mutable QList<std::weak_ptr<WatchedSeasonData>> m_seasons;
    mutable bool m_seasonsLoaded = false;
};

} // namespace tavio
