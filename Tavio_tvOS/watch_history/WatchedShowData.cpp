/*
 * Implements the show record. Time and progress writes go through beginWrite and endWrite. The
 * season list is loaded lazily through the store, and seasons are attached through
 * addSeasonsObject. Fetch requests for a type compare the filter's raw text and list the newest
 * first.
 */
#include "Tavio_tvOS/watch_history/WatchedShowData.h"

#include "Tavio_tvOS/watch_history/WatchHistoryLog.h"
#include "Tavio_tvOS/watch_history/WatchedSeasonData.h"
#include "Tavio_tvOS/watch_history/WatchedStore.h"

namespace tavio {

WatchedShowData::WatchedShowData(WatchedStore *store, QString id, QDateTime lastUpdated, double time, float progress,
                                 QString type)
    : WatchedEntity(Kind::Show, store, std::move(id), std::move(lastUpdated)), m_time(time), m_progress(progress),
      m_type(std::move(type)) {}

void WatchedShowData::setTime(double time) {
    if (!beginWrite())
        return;
    m_time = time;
    endWrite();
}

// Unlike an episode, a show's progress is stored, so no other record is signalled.
void WatchedShowData::setProgress(float progress) {
    if (!beginWrite())
        return;
    m_progress = progress;
    endWrite();
}

// The first call reads the seasons from the file. A read error is only logged, and whatever is in
// memory is returned.
QList<std::shared_ptr<WatchedSeasonData>> WatchedShowData::seasons() const {
    if (m_store) {
        if (const auto error = m_store->ensureSeasonsLoaded(*this))
            qCWarning(lcWatchHistory) << "cannot read the records of" << id() << ":" << error->description();
    }
    return WatchedStore::alive(m_seasons);
}

// The store refuses to move a stored season to another show, and then changed is not followed by a
// real change.
void WatchedShowData::addSeasonsObject(const std::shared_ptr<WatchedSeasonData> &season) {
    if (!season || !beginWrite())
        return;
    m_store->relate(std::static_pointer_cast<WatchedShowData>(shared_from_this()), season);
    Q_EMIT changed();
}

// A linear search in list order, which may load the seasons first.
std::shared_ptr<WatchedSeasonData> WatchedShowData::seasonNumbered(qint64 number) const {
    for (const auto &season : seasons()) {
        if (season->number() == number)
            return season;
    }
    return nullptr;
}

WatchedFetchRequest<WatchedShowData> WatchedShowData::fetchRequestForId(const QString &id) {
    return {WatchedFetchSpec::Predicate::IdEquals, id};
}

// The type is turned into its raw text and compared as plain text, so one path builds every type
// request.
WatchedFetchRequest<WatchedShowData> WatchedShowData::fetchRequestForType(MirelKit::VxFilterType type) {
    return fetchRequestForTypeText(QString(MirelKit::rawValue(type)));
}

WatchedFetchRequest<WatchedShowData> WatchedShowData::fetchRequestForTypeText(const QString &typeText) {
    // The third argument sets newestFirst, so these lists are sorted by last-updated instant,
    // descending.
    return {WatchedFetchSpec::Predicate::TypeEquals, typeText, true};
}

} // namespace tavio
