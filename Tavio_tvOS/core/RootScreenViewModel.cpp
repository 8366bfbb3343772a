#include "Tavio_tvOS/core/RootScreenViewModel.h"

#include "Tavio_tvOS/core/AlertPresenter.h"
#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/DependencyManager.h"

#include <QQmlEngine>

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
    const bool isLoggedIn = m_appData->webshare->isLoggedIn();
    auto *interfaceConfiguration = new InterfaceConfiguration(*m_appData->settingStore);
    auto *subtitlesConfiguration = new SubtitlesConfiguration;
    m_appState = std::make_shared<AppState>(ActivityOverlayView::OverlayState::hide(), isLoggedIn,
                                            interfaceConfiguration, subtitlesConfiguration);
    // The configurations live as long as the state that carries them (the locator keeps it).
    interfaceConfiguration->setParent(m_appState.get());
    subtitlesConfiguration->setParent(m_appState.get());
    QQmlEngine::setObjectOwnership(m_appState.get(), QQmlEngine::CppOwnership);
    m_dependencyManager = std::make_unique<DependencyManager>(m_appState, m_appData);
    connect(m_appState.get(), &AppState::isLoggedInChanged, this, &RootScreenViewModel::updateContent);
    updateContent();
}

RootScreenViewModel::~RootScreenViewModel() = default;

void RootScreenViewModel::updateContent() {
    std::unique_ptr<RoutedScreen> next =
        RouteFactory::view(m_appState->isLoggedIn() ? Route::tabBar() : Route::login());
    QQmlEngine::setObjectOwnership(next.get(), QQmlEngine::CppOwnership);
    m_content = std::unique_ptr<RoutedScreen, void (*)(RoutedScreen *)>(next.release(), &deleteLaterScreen);
    Q_EMIT contentChanged();
}

} // namespace tavio
