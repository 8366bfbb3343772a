/*
 * Backs the settings tab. The constructor loads the last stored speed, and the guarded setters
 * feed QML through their change signals. The actions reach into the shared AppState and AppData,
 * which are held as shared pointers. The speed test and the OpenSubtitles storage erase report
 * back through publishers whose subscriptions live in cancelables. Each callback checks a QPointer
 * first, so nothing is touched once the model is gone. Each link method builds a new RoutedScreen
 * with a fresh model on every call and hands it to the caller.
 */
#include "Tavio_tvOS/settings/SettingScreenViewModel.h"

#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/AppState.h"
#include "Tavio_tvOS/core/Localization.h"
#include "Tavio_tvOS/core/ViewerMessage.h"
#include "Tavio_tvOS/services/OpenSubtitlesService.h"
#include "Tavio_tvOS/services/SpeedTest.h"
#include "Tavio_tvOS/settings/InterfaceSettingViewModel.h"
#include "Tavio_tvOS/settings/OpenSubtitlesSettingScreenViewModel.h"
#include "Tavio_tvOS/settings/SettingsError.h"
#include "Tavio_tvOS/settings/SubtitlesSettingScreenViewModel.h"
#include "Tavio_tvOS/settings/TraktSettingScreenViewModel.h"
#include "Tavio_tvOS/settings/WebshareSettingScreenViewModel.h"
#include "platform/AppInfo.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"

#include <QPointer>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace tavio {

namespace {
// The last speed test's rate in Mbit/s; written by the speed test.
const QString kNetworkSpeed = u"NetworkSpeed"_s;
} // namespace

// Delegates to the injecting constructor with the locator's AppState and AppData, so QML can
// create the model with no arguments.
SettingScreenViewModel::SettingScreenViewModel(QObject *parent)
    : SettingScreenViewModel(Resolver::shared().resolve<AppState>(), Resolver::shared().resolve<AppData>(), parent) {}

// m_speedTest is taken from m_appData in the initialiser, so appData must not be null. This relies
// on m_appData being declared before m_speedTest in the header.
SettingScreenViewModel::SettingScreenViewModel(std::shared_ptr<AppState> appState, std::shared_ptr<AppData> appData,
                                               QObject *parent)
    : QObject(parent), m_appState(std::move(appState)), m_appData(std::move(appData)), m_speedTest(m_appData->speed) {
    // The last rate is formatted only once here; later changes reach the label only through
    // setSpeedTestResult.
    m_speedTestResult = SpeedTest::formatted(platform::UserDefaults::standard().doubleValue(kNetworkSpeed));
}

// A test still running when the model goes loses its completion to the QPointer check, so the
// overlay it showed would otherwise stay up; hiding it here covers that case.
SettingScreenViewModel::~SettingScreenViewModel() {
    if (m_runningSpeedTests > 0)
        m_appState->setActivityOverlayState(ActivityOverlayView::OverlayState::hide());
}

// Assigning the value already held emits nothing, so a QML binding that writes the value back does
// not loop.
void SettingScreenViewModel::setIsPresentedClearAppDataAlert(bool value) {
    if (value == m_isPresentedClearAppDataAlert)
        return;
    m_isPresentedClearAppDataAlert = value;
    Q_EMIT isPresentedClearAppDataAlertChanged();
}

void SettingScreenViewModel::setIsPresentedClearWatchedHistory(bool value) {
    if (value == m_isPresentedClearWatchedHistory)
        return;
    m_isPresentedClearWatchedHistory = value;
    Q_EMIT isPresentedClearWatchedHistoryChanged();
}

// Rebuilt on each read from m_services in allCases order. For example, webshare gives id
// "webshare", title "Webshare" and the raw text of webshare_logo as its icon.
QVariantList SettingScreenViewModel::servicesList() const {
    QVariantList list;
    for (const SettingService service : m_services)
        list.append(QVariantMap{{u"id"_s, SettingServices::id(service)},
                                {u"title"_s, SettingServices::title(service)},
                                {u"icon"_s, QString(MirelKit::rawValue(SettingServices::icon(service)))}});
    return list;
}

void SettingScreenViewModel::setSpeedTestResult(const QString &value) {
    if (value == m_speedTestResult)
        return;
    m_speedTestResult = value;
    Q_EMIT speedTestResultChanged();
}

// Emits on every call, even for an equal error; clearError is the path that skips the emit when
// nothing is set.
void SettingScreenViewModel::setError(std::optional<platform::Error> error) {
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void SettingScreenViewModel::clearError() {
    if (m_error)
        setError(std::nullopt);
}

// Each call adds one to m_runningSpeedTests and only its completion takes it away. With two
// overlapping runs, the first completion hides the overlay while the second is still running.
void SettingScreenViewModel::runSpeedTest() {
    m_appState->setActivityOverlayState(ActivityOverlayView::OverlayState::loading(u"Testing speed..."_s));
    ++m_runningSpeedTests;
    // The QPointer turns null once the model is destroyed, so a late callback on the main
    // scheduler does nothing.
    QPointer<SettingScreenViewModel> weak(this);
    m_speedTest->test()
        .receiveOn(platform::mainScheduler())
        .sink(
            [weak](const platform::Completion &completion) {
                if (!weak)
                    return;
                --weak->m_runningSpeedTests;
                weak->m_appState->setActivityOverlayState(ActivityOverlayView::OverlayState::hide());
                // A failed run leaves speedTestResult as it was.
                if (completion.error)
                    weak->setError(completion.error);
            },
            [weak](const QString &result) {
                if (weak)
                    weak->setSpeedTestResult(result);
            })
        .store(cancelables);
}

// Gives an empty string when no error is set.
QString SettingScreenViewModel::errorMessage() const {
    return m_error ? viewerMessage(*m_error) : QString();
}

// Same call as the first step of clearAppData.
void SettingScreenViewModel::clearWatchedHistory() {
    m_appData->coreDataService->deleteAll();
}

void SettingScreenViewModel::clearAppData() {
    m_appData->coreDataService->deleteAll();

    // The screens show the defaults at once; then the stored entries go, so nothing of them is left.
    InterfaceConfiguration *configuration = m_appState->interfaceConfiguration();
    // These four values match SettingStore's read fallbacks (fanart, medium, big, native), so the
    // open screens and a later read of the store agree.
    configuration->setLayout(ShowListLayout::fanart);
    configuration->setPreferedImageQuality(MirelKit::VxImageSize::medium);
    configuration->setShowDetailFanartQuality(MirelKit::VxImageSize::big);
    configuration->setTabBarVariant(TabBarVariant::native);
    m_appData->settingStore->removeAll();

    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    // The stored rate is removed and written out at once, and the label is reset to the formatted
    // zero rate.
    defaults.remove(kNetworkSpeed);
    defaults.synchronize();
    setSpeedTestResult(SpeedTest::formatted(0));

    // Erases the OpenSubtitles storage asynchronously. Only a failure is reported, as
    // accountNotRemoved, and the value callback ignores its Void.
    QPointer<SettingScreenViewModel> weak(this);
    Resolver::shared()
        .resolve<OpenSubtitlesService>()
        ->storage()
        .erase()
        .sink(
            [weak](const platform::Completion &completion) {
                if (weak && completion.error)
                    weak->setError(SettingsError{SettingsError::Kind::accountNotRemoved});
            },
            [](platform::Void) {})
        .store(cancelables);
}

// Example: short version 1.2 and build 34 give the localized appVersion text, a space, then
// "1.2_34".
QString SettingScreenViewModel::versionLine() {
    const std::optional<QString> shortVersion = platform::AppInfo::string(u"CFBundleShortVersionString"_s);
    const std::optional<QString> build = platform::AppInfo::string(u"CFBundleVersion"_s);
    if (!shortVersion || !build)
        return {};
    return localized(Resource::Text::appVersion) + u' ' + *shortVersion + u'_' + *build;
}

// Passes the shared configuration as the page's "configuration" property; the model slot is null.
RoutedScreen *SettingScreenViewModel::interfaceSettingScreen() const {
    return new RoutedScreen(u"interfaceSetting"_s, RouteFactory::page(u"InterfaceSettingScreenView"_s), nullptr,
                            {{u"configuration"_s, QVariant::fromValue(interfaceConfiguration())}});
}

// The subtitles model shares m_appData's settingStore, so its choices land in the same store that
// clearAppData clears.
RoutedScreen *SettingScreenViewModel::subtitlesSettingScreen() const {
    return new RoutedScreen(u"subtitlesSetting"_s, RouteFactory::page(u"SubtitlesSettingScreenView"_s),
                            std::make_unique<SubtitlesSettingScreenViewModel>(m_appData->settingStore), {});
}

// Matches the id only against listed services, and returns at the first match.
RoutedScreen *SettingScreenViewModel::serviceScreen(const QString &id) const {
    for (const SettingService service : m_services) {
        if (SettingServices::id(service) != id)
            continue;
        switch (service) {
        case SettingService::webshare:
            return new RoutedScreen(id, RouteFactory::page(u"WebshareSettingScreenView"_s),
                                    std::make_unique<WebshareSettingScreenViewModel>(m_appState, m_appData->webshare),
                                    {});
        case SettingService::trakt:
            return new RoutedScreen(id, RouteFactory::page(u"TraktSettingScreenView"_s),
                                    std::make_unique<TraktSettingScreenViewModel>(), {});
        case SettingService::openSubtitles:
            return new RoutedScreen(id, RouteFactory::page(u"OpenSubtitlesSettingScreenView"_s),
                                    std::make_unique<OpenSubtitlesSettingScreenViewModel>(), {});
        }
    }
    // Any id that matches no listed service, an empty one included, gives null.
    return nullptr;
}

InterfaceConfiguration *SettingScreenViewModel::interfaceConfiguration() const {
    // Reached through the locator's shared state, as the interface settings expect.
    return InterfaceSettingViewModel().appState->interfaceConfiguration();
}

} // namespace tavio
