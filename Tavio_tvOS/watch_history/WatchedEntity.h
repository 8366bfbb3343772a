#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavio {

class WatchedStore;

// Progress from which a record counts as watched: the 32-bit float nearest to 0.95 (0x3F733333).
inline constexpr float kWatchedProgressThreshold = 0.95f;

// The one watched test used by the marks, the Play button and the season rules. NaN is never watched.
constexpr bool isWatchedProgress(float progress) {
    return progress >= kWatchedProgressThreshold;
}

// Any record of the watch history: a show, a season or an episode. Records are owned by their
// store, which hands out one object per stored row, so two references to the same record are the
// same object and compare equal by address. A deleted record stays readable for whoever still
// holds it, but nothing written to it reaches the store again.
class WatchedEntity : public QObject, public std::enable_shared_from_this<WatchedEntity> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Watch records come from the watch history.")
    Q_PROPERTY(QString recordId READ id CONSTANT)
    Q_PROPERTY(float progress READ progress NOTIFY changed)
    Q_PROPERTY(bool isWatched READ isWatched NOTIFY changed)
    Q_PROPERTY(QDateTime lastUpdated READ lastUpdated NOTIFY changed)
    Q_PROPERTY(bool isDeleted READ isDeleted NOTIFY changed)

public:
    enum class Kind { Show, Season, Episode };

    ~WatchedEntity() override;

    Kind kind() const { return m_kind; }
    QString id() const { return m_id; }
    QDateTime lastUpdated() const { return m_lastUpdated; }
    void setLastUpdated(const QDateTime &lastUpdated);

    // A show or an episode gives its stored progress; a season its share of finished episodes.
    virtual float progress() const = 0;
    bool isWatched() const { return isWatchedProgress(progress()); }

    // Deleted from the store (or the whole history was deleted), or its store is gone.
    bool isDeleted() const;

Q_SIGNALS:
    // Any attribute or relationship changed, or the record was deleted.
    void changed();

protected:
    WatchedEntity(Kind kind, WatchedStore *store, QString id, QDateTime lastUpdated);

    // Records a write for the next save. False when the record is deleted: the write is dropped.
    bool beginWrite();
    void endWrite();

private:
    friend class WatchedStore;

    const Kind m_kind;
    QPointer<WatchedStore> m_store;
    qint64 m_pk = 0; // row of the record; 0 until its first save
    const QString m_id;
    QDateTime m_lastUpdated;
    bool m_deleted = false;

    friend class WatchedShowData;
    friend class WatchedSeasonData;
    friend class WatchedEpisodeData;
};

} // namespace tavio
