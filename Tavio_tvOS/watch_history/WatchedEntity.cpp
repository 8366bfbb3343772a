/*
 * Base of the watch records. Each setter brackets its change with beginWrite and endWrite.
 * beginWrite refuses a deleted or store-less record and any write from a thread other than the
 * store's owner; endWrite tells the store and emits changed.
 */
#include "Tavio_tvOS/watch_history/WatchedEntity.h"

#include "Tavio_tvOS/watch_history/WatchHistoryLog.h"
#include "Tavio_tvOS/watch_history/WatchedStore.h"

#include <QQmlEngine>

namespace tavio {

WatchedEntity::WatchedEntity(Kind kind, WatchedStore *store, QString id, QDateTime lastUpdated)
    : m_kind(kind), m_store(store), m_id(std::move(id)), m_lastUpdated(std::move(lastUpdated)) {
    // Screens get records from models; QML must never delete them.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

WatchedEntity::~WatchedEntity() = default;

bool WatchedEntity::isDeleted() const {
    // A record without a store counts as deleted, so it refuses writes too.
    return m_deleted || !m_store;
}

void WatchedEntity::setLastUpdated(const QDateTime &lastUpdated) {
    if (!beginWrite())
        return;
    m_lastUpdated = lastUpdated;
    endWrite();
}

bool WatchedEntity::beginWrite() {
    if (isDeleted())
        return false;
    if (!m_store->isOnOwnerThread()) {
        qCCritical(lcWatchHistory) << "a watch record was changed from another thread; the change is dropped";
        return false;
    }
    return true;
}

void WatchedEntity::endWrite() {
    // The store learns of the update before any listener reacts to changed.
    m_store->noteUpdated(this);
    Q_EMIT changed();
}

} // namespace tavio
