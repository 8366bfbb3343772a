#pragma once

#include "Tavio_tvOS/core/DependencyManager.h"
#include "Tavio_tvOS/core/Route.h"
#include "Tavio_tvOS/settings/SettingService.h"
#include "platform/Error.h"
#include "platform/Publisher.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tavio {

class AppData;
class AppState;
class InterfaceConfiguration;
class SpeedTest;

// The settings tab's model: the account services it lists, the two confirmations (erase the watch
// history, erase the app's data), the speed test with its last result, and the version line. It
// builds the models of the screens its links open.
// QML: SettingScreenView { viewModel: SettingScreenViewModel {} } (the shared state and the service
// container come from the locator).
class SettingScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isPresentedClearAppDataAlert READ isPresentedClearAppDataAlert WRITE setIsPresentedClearAppDataAlert
                   NOTIFY isPresentedClearAppDataAlertChanged)
    Q_PROPERTY(bool isPresentedClearWatchedHistory READ isPresentedClearWatchedHistory WRITE
                   setIsPresentedClearWatchedHistory NOTIFY isPresentedClearWatchedHistoryChanged)
    Q_PROPERTY(QString speedTestResult READ speedTestResult NOTIFY speedTestResultChanged)
    // [{id: "webshare", title: "Webshare", icon: "webshare_logo"}, ...]
    Q_PROPERTY(QVariantList services READ servicesList CONSTANT)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)

public:
    // From the locator's shared state and service container.
    explicit SettingScreenViewModel(QObject *parent = nullptr);
    SettingScreenViewModel(std::shared_ptr<AppState> appState, std::shared_ptr<AppData> appData,
                           QObject *parent = nullptr);
    ~SettingScreenViewModel() override;

    bool isPresentedClearAppDataAlert() const { return m_isPresentedClearAppDataAlert; }
    void setIsPresentedClearAppDataAlert(bool value);
    bool isPresentedClearWatchedHistory() const { return m_isPresentedClearWatchedHistory; }
    void setIsPresentedClearWatchedHistory(bool value);
    QString speedTestResult() const { return m_speedTestResult; }
    const QList<SettingService> &services() const { return m_services; }
    QVariantList servicesList() const;
    const std::optional<platform::Error> &error() const { return m_error; }
    QString errorMessage() const;
    Q_INVOKABLE void clearError();

    // Runs one test: the activity overlay shows "Testing speed..." until it ends; a result replaces
    // speedTestResult, a failure becomes `error` and leaves the last result. Tests end with the
    // model: going, it stops them and hides the overlay they showed.
    Q_INVOKABLE void runSpeedTest();
    // Erases the watch history.
    Q_INVOKABLE void clearWatchedHistory();
    // Erases what the app keeps besides the Webshare login: the watch history, the interface
    // preferences (the screens go back to the defaults at once), the last speed and the OpenSubtitles
    // login.
    Q_INVOKABLE void clearAppData();

    // "<appVersion> <short version>_<build>" from the app's information list; empty when either
    // version is missing.
    static QString versionLine();

    // The screens the links open, each a new screen with a new model, owned by the caller (in QML by
    // the navigation stack's page that shows it).
    Q_INVOKABLE tavio::RoutedScreen *interfaceSettingScreen() const;
    Q_INVOKABLE tavio::RoutedScreen *subtitlesSettingScreen() const;
    // id: "webshare", "trakt" or "openSubtitles" (as in `services`); null for any other.
    Q_INVOKABLE tavio::RoutedScreen *serviceScreen(const QString &id) const;
    // The configuration the interface settings edit: the shared state's own.
    tavio::InterfaceConfiguration *interfaceConfiguration() const;

Q_SIGNALS:
    void isPresentedClearAppDataAlertChanged();
    void isPresentedClearWatchedHistoryChanged();
    void speedTestResultChanged();
    void errorChanged();

private:
    void setSpeedTestResult(const QString &value);
    void setError(std::optional<platform::Error> error);

    bool m_isPresentedClearAppDataAlert = false;
    bool m_isPresentedClearWatchedHistory = false;
    QString m_speedTestResult;
    QList<SettingService> m_services = SettingServices::allCases();
    std::optional<platform::Error> m_error;
    std::shared_ptr<AppState> m_appState;
    std::shared_ptr<AppData> m_appData;
    std::shared_ptr<SpeedTest> m_speedTest;
    // Speed tests started and not ended: the overlay is theirs until then.
    int m_runningSpeedTests = 0;
    platform::CancellableSet cancelables;
};

} // namespace tavio
