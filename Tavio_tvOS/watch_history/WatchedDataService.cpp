/*
 * Implements the watch history over one WatchedStore. Fetches return a Result, so a failed read is
 * told apart from a missing record, and each create-or-update path reads first and stops on an
 * error before inserting anything. New records take the current UTC time as their last update.
 * Writes collect in the store until save() or saveContext() commits them, and a commit's error
 * line is printed from its callback. The store's changed signal is forwarded as this service's
 * changed.
 */
#include "Tavio_tvOS/watch_history/WatchedDataService.h"

#include "Tavio_tvOS/watch_history/WatchHistoryLog.h"

namespace tavio {

namespace {

QDateTime now() {
    // UTC, so stored times do not shift with the device's time zone.
    return QDateTime::currentDateTimeUtc();
}

void print(const QString &line) {
    // noquote prints the line without surrounding quotes, so the tag reads as plain text.
    qCWarning(lcWatchHistory).noquote() << line;
}

} // namespace

// Delegates to the path constructor with the store's default path.
WatchedDataService::WatchedDataService(QObject *parent) : WatchedDataService(WatchedStore::defaultPath(), parent) {}

WatchedDataService::WatchedDataService(const QString &storePath, QObject *parent) : QObject(parent) {
    // Connected before the store is opened, so nothing it signals while opening is missed.
    connect(&m_container, &WatchedStore::changed, this, &WatchedDataService::changed);
    // A store that fails to open is only printed; the service is still built.
    if (const auto error = m_container.open(storePath))
        print(QStringLiteral("[CORE-DATA] Core Data failed to load: ") + error->description());
}

WatchedDataService::~WatchedDataService() = default;

void WatchedDataService::deleteRecord(const std::shared_ptr<WatchedEntity> &record) {
    // A null record prints an InvalidRecord error, and nothing is deleted or saved.
    if (!record) {
        print(QStringLiteral("[CORE-DATA] Object can not be deleted: ") +
              WatchedStoreError{WatchedStoreError::Kind::InvalidRecord, QStringLiteral("no record")}.description());
        return;
    }
    if (const auto error = m_container.validateForDelete(*record))
        print(QStringLiteral("[CORE-DATA] Object can not be deleted: ") + error->description());
    m_container.deleteRecord(record);
    // Saved at once, unlike createShow and createEpisode, which leave saving to the caller.
    save();
}

bool WatchedDataService::deleteEpisode(const std::shared_ptr<WatchedEpisodeData> &record) {
    if (const auto error = m_container.deleteRecordNow(record)) {
        print(QStringLiteral("[CORE-DATA] Delete failed: ") + error->description());
        return false;
    }
    return true;
}

std::shared_ptr<WatchedShowData> WatchedDataService::updateShow(const MirelKit::VxShow &show, float progress,
                                                                double time) {
    const auto found = fetchShow(show.id());
    // Stops before createShow, so a record that exists but could not be read is never made twice.
    if (!found.ok())
        return nullptr;
    std::shared_ptr<WatchedShowData> record = found.value();
    // An existing record keeps its media type and seasons; only progress, time and last update
    // change.
    if (record) {
        record->setProgress(progress);
        record->setTime(time);
        record->setLastUpdated(now());
    } else {
        record = createShow(show.id(), show.mediaType(), {}, progress, time);
    }
    // saveContext rather than save, so a failure prints the error's full text.
    saveContext();
    return record;
}

void WatchedDataService::deleteAll() {
    // The entity name serves only the error line.
    const QString entityName = QLatin1String(WatchedStore::kShowEntityName);
    // An error is printed, and the save below runs either way.
    if (const auto error = m_container.deleteAllShows())
        print(QStringLiteral("[CORE-DATA] Detele all data in ") + entityName + QStringLiteral(" error : ") +
              error->fullText());
    save();
}

// The line of a failed save is printed when the writer reports the commit.
void WatchedDataService::save() {
    // The callback runs when the store's writer reports the commit; it only prints, so a caller of
    // save() never learns of a failure.
    m_container.save([](const std::optional<WatchedStoreError> &error) {
        if (error)
            print(QStringLiteral("[CORE-DATA] Save failed: ") + error->description());
    });
}

void WatchedDataService::saveContext() {
    // The same commit as save(); its line carries fullText() instead of description().
    m_container.save([](const std::optional<WatchedStoreError> &error) {
        if (error)
            print(QStringLiteral("[CORE-DATA] Failed: ") + error->fullText() + QLatin1Char(' '));
    });
}

platform::Result<std::shared_ptr<WatchedShowData>> WatchedDataService::fetchShow(const QString &id) {
    // The fetch yields a list: an empty one becomes a null record, and otherwise only the first
    // match is returned.
    auto result = m_container.fetch(WatchedShowData::fetchRequestForId(id));
    if (!result.ok()) {
        print(QStringLiteral("[CORE-DATA] Fetch show failed: ") + result.error().description());
        // The error becomes the Result's failed state, which is distinct from the successful null
        // below.
        return result.error();
    }
    return result.value().isEmpty() ? nullptr : result.value().first();
}

platform::Result<std::shared_ptr<WatchedEpisodeData>> WatchedDataService::fetchEpisode(const QString &id) {
    // Works as fetchShow does, for episode records.
    auto result = m_container.fetch(WatchedEpisodeData::fetchRequestForId(id));
    if (!result.ok()) {
        print(QStringLiteral("[CORE-DATA] Fetch episode failed: ") + result.error().description());
        return result.error();
    }
    return result.value().isEmpty() ? nullptr : result.value().first();
}

std::shared_ptr<WatchedEpisodeData> WatchedDataService::upsert(const MirelKit::VxEpisode &episode,
                                                               const MirelKit::VxSeason &season, float progress,
                                                               double time) {
    const auto existing = fetchEpisode(episode.id());
    // Stops before any insert, so an unreadable episode is not duplicated.
    if (!existing.ok())
        return nullptr;
    std::shared_ptr<WatchedEpisodeData> record = existing.value();
    if (record) {
        // Updated where it belongs; the season and show arguments are not consulted.
        const auto seasonRecord = record->season();
        // The season and its show are optional links; a missing one is skipped and the episode is
        // still updated.
        const auto show = seasonRecord ? seasonRecord->show() : nullptr;
        if (seasonRecord)
            seasonRecord->setLastUpdated(now());
        if (show)
            show->setLastUpdated(now());
        record->setLastUpdated(now());
        record->setProgress(progress);
        record->setTime(time);
    } else {
        // A new episode first needs its show, found through the episode's tvShowID.
        const auto found = fetchShow(episode.tvShowID());
        if (!found.ok())
            return nullptr;
        auto show = found.value();
        if (show) {
            // Its seasons must be known before "no season of that number" can be trusted.
            if (const auto error = m_container.ensureSeasonsLoaded(*show)) {
                print(QStringLiteral("[CORE-DATA] Fetch show failed: ") + error->description());
                return nullptr;
            }
            show->setLastUpdated(now());
            // Example: the show has seasons 1 and 2 and the episode is S02E05, so season 2's
            // record takes the new episode; for S03E01 a season 3 record is made from the season
            // argument and added to the show.
            if (const auto seasonRecord = show->seasonNumbered(episode.seasonNumber())) {
                record = createEpisode(episode.id(), episode.number(), seasonRecord, progress, time);
                seasonRecord->addEpisodesObject(record);
                seasonRecord->setLastUpdated(now());
            } else {
                const auto newSeason = createSeason(season, episode.seasonNumber(), show);
                record = createEpisode(episode.id(), episode.number(), newSeason, progress, time);
                if (newSeason)
                    newSeason->addEpisodesObject(record);
                show->addSeasonsObject(newSeason);
            }
        } else {
            // No show record yet: a tvshow record with zero progress and time is created, then its
            // first season and the episode under it.
            show = createShow(episode.tvShowID(), MirelKit::VxMediaType::tvshow, {}, 0, 0);
            const auto newSeason = createSeason(season, episode.seasonNumber(), show);
            record = createEpisode(episode.id(), episode.number(), newSeason, progress, time);
            if (show)
                show->addSeasonsObject(newSeason);
            // Links are made only for records that were actually created.
            if (newSeason)
                newSeason->addEpisodesObject(record);
        }
    }
    // One save covers every record inserted or touched above.
    save();
    return record;
}

// The episode count comes from the catalogue season and the last update from now().
std::shared_ptr<WatchedSeasonData> WatchedDataService::createSeason(const MirelKit::VxSeason &season, qint64 number,
                                                                    const std::shared_ptr<WatchedShowData> &show) {
    // The number is the episode's season number, not the season argument's own.
    return m_container.insertSeason(season.id(), number, season.episodesCount(), now(), show);
}

std::shared_ptr<WatchedShowData>
WatchedDataService::createShow(const QString &id, MirelKit::VxMediaType type,
                               const QList<std::shared_ptr<WatchedSeasonData>> &seasons, float progress, double time) {
    // The media type is stored as MirelKit's raw text for it.
    auto show = m_container.insertShow(id, QString(MirelKit::rawValue(type)), progress, time, now());
    // A failed insert gives null, and no seasons are linked.
    if (show) {
        for (const auto &season : seasons)
            show->addSeasonsObject(season);
    }
    return show;
}

std::shared_ptr<WatchedEpisodeData> WatchedDataService::createEpisode(const QString &id, qint64 number,
                                                                      const std::shared_ptr<WatchedSeasonData> &season,
                                                                      float progress, double time) {
    return m_container.insertEpisode(id, number, progress, time, now(), season);
}

} // namespace tavio
