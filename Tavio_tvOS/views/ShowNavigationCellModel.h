#pragma once

#include "Tavio_tvOS/core/InterfaceConfiguration.h"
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
// The history is the service container's (AppData through the locator) unless one is handed in;
// the artwork quality follows the shared interface configuration (AppState) when it is registered.
//   ShowNavigationCellModel { show: cell.show }  → record, hasRecord, imageQuality; selectAsWatched(),
//   removeWatchHistory()
class ShowNavigationCellModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavio::ShowItem show READ show WRITE setShow NOTIFY showChanged)
    // The watch history; the app's own unless a test hands in another.
    Q_PROPERTY(tavio::WatchedDataService *history READ history WRITE setHistory NOTIFY historyChanged)
    Q_PROPERTY(tavio::WatchedShowData *record READ record NOTIFY recordChanged)
    Q_PROPERTY(bool hasRecord READ hasRecord NOTIFY recordChanged)
    // "small", "medium" or "big": the viewer's preferred image quality.
    Q_PROPERTY(QString imageQuality READ imageQuality NOTIFY imageQualityChanged)

public:
    explicit ShowNavigationCellModel(QObject *parent = nullptr);
    ~ShowNavigationCellModel() override;

    ShowItem show() const { return m_show; }
    void setShow(const ShowItem &show);
    WatchedDataService *history() const { return m_history; }
    void setHistory(WatchedDataService *history);
    WatchedShowData *record() const;
    std::shared_ptr<WatchedShowData> recordPtr() const;
    bool hasRecord() const { return record() != nullptr; }
    QString imageQuality() const;

    // Marks the title watched: its show record (created when missing) gets progress 1.0; nothing
    // else changes. Does nothing when the history could not be read, so no duplicate is made.
    Q_INVOKABLE void selectAsWatched();
    // Deletes the title's show record shown on the card, if there is one.
    Q_INVOKABLE void removeWatchHistory();

Q_SIGNALS:
    void showChanged();
    void historyChanged();
    void recordChanged();
    void imageQualityChanged();

private:
    WatchedDataService *service() const;
    void rebuildQuery();

    ShowItem m_show;
    QPointer<WatchedDataService> m_history;
    QPointer<WatchedDataService> m_appHistory; // the container's, when no history was handed in
    QPointer<InterfaceConfiguration> m_interface;
    std::unique_ptr<WatchedQuery> m_query;
};

} // namespace tavio
