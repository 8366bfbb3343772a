#pragma once

#include "Tavio_tvOS/core/AppState.h"
#include "Tavio_tvOS/core/LaunchSound.h"
#include "Tavio_tvOS/core/Route.h"
#include "platform/Publisher.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace tavio {

class AlertPresenter;
class AppData;
class DependencyManager;

// What the root screen stands on: builds the shared state, registers the services with the locator
// before any routed screen exists, and gives the routed content: the login screen, or the tab bar
// once logged in. It follows `isLoggedIn` live.
//
// Whether a Webshare login is stored is read once the event loop runs, with no request and without
// blocking the window; the routed content waits for the answer (under the launch picture). A keyring that does not
// answer shows the login screen with an alert saying so, and the stored login is kept: closing the alert reads it
// again, and it is used once the keyring answers. A keyring that stays locked (its window closed or not answered) shows
// the login screen with an alert saying so; the login asks again. A stored login that Webshare no longer accepts, and
// that could not be renewed, brings back the login screen with an alert saying why. QML: RootScreenView { model: ... }
// with model.appState, model.content, model.launchSound, model.alerts (alerts raised from C++, such as the update
// notice).
class RootScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The root screen's model is built at start-up.")
    Q_PROPERTY(tavio::AppState *appState READ appState CONSTANT)
    Q_PROPERTY(tavio::RoutedScreen *content READ content NOTIFY contentChanged)
    Q_PROPERTY(tavio::LaunchSound *launchSound READ launchSound CONSTANT)
    Q_PROPERTY(tavio::AlertPresenter *alerts READ alerts CONSTANT)

public:
    explicit RootScreenViewModel(std::shared_ptr<AppData> appData, QObject *parent = nullptr);
    ~RootScreenViewModel() override;

    AppState *appState() const { return m_appState.get(); }
    RoutedScreen *content() const { return m_content.get(); }
    LaunchSound *launchSound() const { return m_launchSound; }
    AlertPresenter *alerts() const { return m_alerts; }

Q_SIGNALS:
    void contentChanged();

private:
    void updateContent();
    // Reads whether a login is stored, and shows the screen it calls for.
    void readStoredLogin();
    // Shows the login screen or the tab bar as the stored login says.
    void showLogin(bool isLoggedIn);
    void alert(const QString &message, std::function<void()> onClose = {});

    std::shared_ptr<AppData> m_appData;
    std::shared_ptr<AppState> m_appState;
    std::unique_ptr<DependencyManager> m_dependencyManager;
    std::unique_ptr<RoutedScreen, void (*)(RoutedScreen *)> m_content{nullptr, nullptr};
    LaunchSound *m_launchSound;
    AlertPresenter *m_alerts;
    platform::CancellableSet m_cancelables;
};

} // namespace tavio
