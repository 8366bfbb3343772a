#pragma once

#include "MirelKit/VxEpisode.h"
#include "MirelKit/VxInfoLabels.h"
#include "MirelKit/VxSeason.h"
#include "MirelKit/VxShow.h"
#include "Tavio_tvOS/watch_history/WatchedEpisodeData.h"
#include "Tavio_tvOS/watch_history/WatchedSeasonData.h"
#include "Tavio_tvOS/watch_history/WatchedShowData.h"
#include "Tavio_tvOS/watch_history/WatchedStore.h"
#include "platform/Result.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavio {

// The only place that creates and deletes watch records. Store failures are printed with the
// "[CORE-DATA] " tag and swallowed; a failed save's line comes when the store's writer has tried
// the commit. Everything runs on the thread that built the service.
class WatchedDataService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The watch history is built by the service container.")

public:
    // The "Watched" store in the application's data folder.
    explicit WatchedDataService(QObject *parent = nullptr);
    explicit WatchedDataService(const QString &storePath, QObject *parent = nullptr);
    ~WatchedDataService() override;

    // The store: fetches, live queries and direct record changes go through it.
    WatchedStore &container() { return m_container; }

    // Records an episode's progress: updates its record, or creates it together with the season
    // and show records that are missing, then saves once. None when the store could not be read
    // (nothing is created then, so a failed read never duplicates a record).
    virtual std::shared_ptr<WatchedEpisodeData> upsert(const MirelKit::VxEpisode &episode,
                                                       const MirelKit::VxSeason &season, float progress, double time);
    // Records a title's progress: updates its show record (progress, time, last update), or creates
    // one of the title's media type without seasons, then saves once. None when the store could not
    // be read (nothing is created then).
    virtual std::shared_ptr<WatchedShowData> updateShow(const MirelKit::VxShow &show, float progress, double time);
    // Deletes one episode record, and nothing else, in a transaction of its own. When that fails it
    // prints "[CORE-DATA] Delete failed: ..." and the record stays, in memory and in the file.
    virtual bool deleteEpisode(const std::shared_ptr<WatchedEpisodeData> &record);
    // Deletes one record and what it owns, then saves.
    virtual void deleteRecord(const std::shared_ptr<WatchedEntity> &record);
    // Deletes every show, season and episode record, then saves.
    virtual void deleteAll();
    virtual void save();
    // The first record with the id; an empty value when there is none; an error (already
    // printed) when the store could not be read, which callers must not take for "none".
    virtual platform::Result<std::shared_ptr<WatchedShowData>> fetchShow(const QString &id);
    virtual platform::Result<std::shared_ptr<WatchedEpisodeData>> fetchEpisode(const QString &id);
    // A new show record with the media type's text, stored at the next save.
    virtual std::shared_ptr<WatchedShowData> createShow(const QString &id, MirelKit::VxMediaType type,
                                                        const QList<std::shared_ptr<WatchedSeasonData>> &seasons,
                                                        float progress, double time);
    // A new episode record in the given season, stored at the next save; none without a season.
    virtual std::shared_ptr<WatchedEpisodeData> createEpisode(const QString &id, qint64 number,
                                                              const std::shared_ptr<WatchedSeasonData> &season,
                                                              float progress, double time);
    // The same save as save(), for a caller that changed a record itself; prints another line.
    void saveContext();

Q_SIGNALS:
    // After every save and deletion.
    void changed();

private:
    std::shared_ptr<WatchedSeasonData> createSeason(const MirelKit::VxSeason &season, qint64 number,
                                                    const std::shared_ptr<WatchedShowData> &show);

    WatchedStore m_container;
};

} // namespace tavio
