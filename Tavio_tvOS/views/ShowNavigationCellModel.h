#pragma once

#include "Tavio_tvOS/views/ShowItem.h"
#include "Tavio_tvOS/watch_history/WatchedDataService.h"
#include "Tavio_tvOS/watch_history/WatchedQuery.h"
#include "Tavio_tvOS/watch_history/WatchedShowData.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavio {

// The watch state behind one title's card: a live fetch of the title's show record, and the two
// actions of the card's context menu. A write through the history (progress saved after playback,
// a menu action of another card of the same title) shows at once.
//   ShowNavigationCellModel { show: cell.show }  → record, hasRecord; selectAsWatched(), removeWatchHistory()
class ShowNavigationCellModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavio::ShowItem show READ show WRITE setShow NOTIFY showChanged)
    // The watch history; the app's own unless a test hands in another.
    Q_PROPERTY(tavio::WatchedDataService *history READ history WRITE setHistory NOTIFY historyChanged)
    Q_PROPERTY(tavio::WatchedShowData *record READ record NOTIFY recordChanged)
    Q_PROPERTY(bool hasRecord READ hasRecord NOTIFY recordChanged)

public:
    using QObject::QObject;
    ~ShowNavigationCellModel() override;

    ShowItem show() const { return m_show; }
    void setShow(const ShowItem &show);
    WatchedDataService *history() const { return m_history; }
    void setHistory(WatchedDataService *history);
    WatchedShowData *record() const;
    std::shared_ptr<WatchedShowData> recordPtr() const;
    bool hasRecord() const { return record() != nullptr; }

    // Marks the title watched: its show record (created when missing) gets progress 1.0; nothing
    // else changes. Does nothing when the history could not be read, so no duplicate is made.
    Q_INVOKABLE void selectAsWatched();
    // Deletes the title's show record shown on the card, if there is one.
    Q_INVOKABLE void removeWatchHistory();

    // The app's history, for cells that were handed none (set once by the service container).
    static void setAppHistory(WatchedDataService *history);

Q_SIGNALS:
    void showChanged();
    void historyChanged();
    void recordChanged();

private:
    WatchedDataService *service() const;
    void rebuildQuery();

    ShowItem m_show;
    QPointer<WatchedDataService> m_history;
    std::unique_ptr<WatchedQuery> m_query;
};

} // namespace tavio
