#include "Tavio_tvOS/core/RootScreenViewModel.h"

#include "Tavio_tvOS/core/AlertPresenter.h"
#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/DependencyManager.h"
#include "Tavio_tvOS/core/Localization.h"
#include "Tavio_tvOS/core/Log.h"
#include "Tavio_tvOS/core/ViewerMessage.h"
#include "platform/Keychain.h"

#include <QPointer>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace tavio {

namespace {
// A replaced screen may still be on its way out of the scene: delete it on a later turn.
void deleteLaterScreen(RoutedScreen *screen) {
    if (screen)
        screen->deleteLater();
}
} // namespace

RootScreenViewModel::RootScreenViewModel(std::shared_ptr<AppData> appData, QObject *parent)
    : QObject(parent), m_appData(std::move(appData)), m_launchSound(new LaunchSound(this)),
      m_alerts(new AlertPresenter(this)) {
    auto *interfaceConfiguration = new InterfaceConfiguration(*m_appData->settingStore);
    auto *subtitlesConfiguration = new SubtitlesConfiguration;
    // Not logged in until the stored login has been read.
    m_appState = std::make_shared<AppState>(ActivityOverlayView::OverlayState::hide(), false, interfaceConfiguration,
                                            subtitlesConfiguration);
    // The configurations live as long as the state that carries them (the locator keeps it).
    interfaceConfiguration->setParent(m_appState.get());
    subtitlesConfiguration->setParent(m_appState.get());
    QQmlEngine::setObjectOwnership(m_appState.get(), QQmlEngine::CppOwnership);
    m_dependencyManager = std::make_unique<DependencyManager>(m_appState, m_appData);
    connect(m_appState.get(), &AppState::isLoggedInChanged, this, &RootScreenViewModel::updateContent);

    QPointer<RootScreenViewModel> weak(this);
    m_appData->webshare->loginStateChanges()
        .sink([weak](bool isLoggedIn) {
            if (!weak)
                return;
            // A login forgotten while in use: the viewer is told why the login screen comes back. The
            // alert comes first, so it is up before the login form could take the keys for typing.
            if (!isLoggedIn && weak->m_appState->isLoggedIn())
                weak->alert(localized(Resource::Text::login_expired));
            weak->showLogin(isLoggedIn);
        })
        .store(m_cancelables);
    // Once the event loop runs, after the window has been shown: a locked keyring asks for its
    // password in a window of its own, which must come up over the app's (on a display without a
    // window manager, the window shown last is on top).
    QMetaObject::invokeMethod(this, &RootScreenViewModel::readStoredLogin, Qt::QueuedConnection);
}

RootScreenViewModel::~RootScreenViewModel() = default;

void RootScreenViewModel::alert(const QString &message, std::function<void()> onClose) {
    m_alerts->showOKAlert(sharedText(u"Error Occured"_s), message, std::move(onClose));
}

void RootScreenViewModel::readStoredLogin() {
    QPointer<RootScreenViewModel> weak(this);
    m_appData->webshare->checkLogin()
        .sink(
            [weak](const platform::Completion &completion) {
                if (!weak || !completion.error)
                    return;
                Log::write(u"The stored Webshare login could not be read: "_s + completion.error->description());
                // A keyring that did not answer may answer now: closing the notice (the viewer's "try
                // again") reads the kept login again. One that stayed locked asks again at the login.
                const auto *keychain = completion.error->as<platform::KeychainError>();
                const bool tryAgain = keychain && keychain->kind == platform::KeychainError::Kind::TimedOut;
                weak->alert(viewerMessage(*completion.error), [weak, tryAgain] {
                    if (weak && tryAgain && !weak->m_appState->isLoggedIn())
                        weak->readStoredLogin();
                });
                weak->showLogin(false);
            },
            [weak](bool isLoggedIn) {
                if (weak)
                    weak->showLogin(isLoggedIn);
            })
        .store(m_cancelables);
}

void RootScreenViewModel::showLogin(bool isLoggedIn) {
    // The first pages of the home rows asked for at start serve the tab bar the app opens on when
    // logged in; the login screen has no use for them.
    if (!isLoggedIn)
        m_appData->homeRowsPreload.reset();
    const bool changes = isLoggedIn != m_appState->isLoggedIn();
    m_appState->setIsLoggedIn(isLoggedIn);
    if (!changes && !m_content)
        updateContent();
}

void RootScreenViewModel::updateContent() {
    std::unique_ptr<RoutedScreen> next =
        RouteFactory::view(m_appState->isLoggedIn() ? Route::tabBar() : Route::login());
    QQmlEngine::setObjectOwnership(next.get(), QQmlEngine::CppOwnership);
    m_content = std::unique_ptr<RoutedScreen, void (*)(RoutedScreen *)>(next.release(), &deleteLaterScreen);
    Q_EMIT contentChanged();
}

} // namespace tavio
