#pragma once

#include "Tavio_tvOS/watch_history/WatchedEntity.h"
#include "Tavio_tvOS/watch_history/WatchedFetchRequest.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavio {

class WatchedStore;
struct WatchedChanges;

// A live fetch request: a list model over the records that a request selects, kept in step with
// the store. Every save and deletion updates it at once, in place: rows are inserted, removed or
// moved (so views keep their delegates and focus) and changed rows report their new values.
// Deleting the whole history empties it.
class WatchedQuery : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Live queries are built by view models.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(tavio::WatchedEntity *first READ firstObject NOTIFY firstChanged)

public:
    enum Role {
        RecordRole = Qt::UserRole + 1, // the record object (WatchedEntity)
        RecordIdRole,
        ProgressRole,
        IsWatchedRole,
        LastUpdatedRole,
        TypeRole,   // shows
        NumberRole, // seasons and episodes
        TimeRole,   // shows and episodes
    };
    Q_ENUM(Role)

    WatchedQuery(WatchedStore *store, const WatchedFetchSpec &request, QObject *parent = nullptr);
    ~WatchedQuery() override;

    const WatchedFetchSpec &request() const { return m_request; }
    const QList<std::shared_ptr<WatchedEntity>> &records() const { return m_records; }
    template <class R> QList<std::shared_ptr<R>> recordsAs() const {
        QList<std::shared_ptr<R>> result;
        if (R::kKind != m_request.entity)
            return result;
        for (const auto &record : m_records)
            result.append(std::static_pointer_cast<R>(record));
        return result;
    }
    // The first record, as the screens that show one title's record read it; none when empty.
    template <class R> std::shared_ptr<R> first() const {
        if (R::kKind != m_request.entity || m_records.isEmpty())
            return nullptr;
        return std::static_pointer_cast<R>(m_records.first());
    }
    int count() const { return int(m_records.size()); }
    WatchedEntity *firstObject() const { return m_records.isEmpty() ? nullptr : m_records.first().get(); }
    // The catalogue ids of the records, in order.
    Q_INVOKABLE QStringList ids() const;

    // Reads the records from the store again.
    void refresh();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    void firstChanged();
    // A record came, went or moved; not sent when only values of the same records changed.
    void recordsChanged();

private:
    void apply(const WatchedChanges &changes);
    void setRecords(const QList<std::shared_ptr<WatchedEntity>> &next, const QSet<const WatchedEntity *> &touched);
    // Where a record goes in the sorted rows, as if it were taken out of currentRow first (-1: not in).
    int insertionRow(const WatchedEntity &record, int currentRow) const;
    void notify(int oldCount, const WatchedEntity *oldFirst, bool structural);

    QPointer<WatchedStore> m_store;
    WatchedFetchSpec m_request;
    QList<std::shared_ptr<WatchedEntity>> m_records;
};

} // namespace tavio
