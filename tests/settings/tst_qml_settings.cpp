// The settings screens by remote alone, in the tab's navigation stack as the app shows them, against
// the fake Webshare and OpenSubtitles hosts, a real watch-history file, the real user defaults and a
// real keychain. Screenshots go under the build folder's test-output/settings/.
#include "SettingsFixture.h"
#include "Tavio_tvOS/core/Route.h"
#include "Tavio_tvOS/settings/SettingScreenViewModel.h"
#include "Tavio_tvOS/watch_history/WatchedDataService.h"
#include "platform/UserDefaults.h"
#include "tests/tools/QmlPatience.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(TavioPlugin)

using namespace Qt::StringLiterals;
using namespace settings_testing;

class SettingsHelper : public QObject {
    Q_OBJECT
public:
    SettingsWorld world;

    // The settings tab's page, as the tab bar builds it.
    Q_INVOKABLE QObject *settingScreen() {
        return new tavio::RoutedScreen(u"settings"_s, tavio::RouteFactory::page(u"SettingScreenView"_s),
                                       std::make_unique<tavio::SettingScreenViewModel>(world.appState, world.appData),
                                       {});
    }
    // The fixture owns the state: the engine must not collect it as an object the call made.
    Q_INVOKABLE QObject *appState() const {
        QQmlEngine::setObjectOwnership(world.appState.get(), QQmlEngine::CppOwnership);
        return world.appState.get();
    }
    Q_INVOKABLE bool logIn() {
        world.appState->setIsLoggedIn(true);
        return world.logIn();
    }
    // Logs out of Webshare behind the screens' back: the client no longer has a token.
    Q_INVOKABLE bool forgetToken() {
        platform::testing::Recorder<bool> logout(world.appData->webshare->logout());
        return logout.wait(10000) && !world.appData->webshare->isLoggedIn();
    }
    Q_INVOKABLE bool webshareLoginStored() const { return world.appData->webshare->isLoggedIn(); }
    Q_INVOKABLE void addWatched() {
        world.appData->coreDataService->createShow(u"watched-1"_s, MirelKit::VxMediaType::movie, {}, 0.5f, 60);
        world.appData->coreDataService->save();
    }
    Q_INVOKABLE bool hasWatched() const {
        const auto show = world.appData->coreDataService->fetchShow(u"watched-1"_s);
        return show.ok() && show.value() != nullptr;
    }
    Q_INVOKABLE QString storedDefault(const QString &key) const {
        return platform::UserDefaults::standard().string(key).value_or(QString());
    }
    Q_INVOKABLE void resetDefaults() {
        auto *configuration = world.appState->interfaceConfiguration();
        configuration->setLayoutText(u"fanart"_s);
        configuration->setPreferedImageQualityText(u"medium"_s);
        configuration->setShowDetailFanartQualityText(u"big"_s);
        world.appData->settingStore->removeAll();
        platform::UserDefaults::standard().remove(u"NetworkSpeed"_s);
    }
    Q_INVOKABLE bool openSubtitlesStored(const QString &account) const {
        return SettingsWorld::openSubtitlesItem(account).has_value();
    }
    Q_INVOKABLE void removeOpenSubtitles() { SettingsWorld::removeOpenSubtitlesItems(); }
    Q_INVOKABLE QString shotPath(const QString &name) const {
        const QString dir = QStringLiteral(TAVIO_BINARY_DIR "/test-output/settings");
        QDir().mkpath(dir);
        return dir + u'/' + name;
    }
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine) {
        engine->addImportPath(u"qrc:/"_s);
        tavio::test::exposePatience(engine);
        m_helper = std::make_unique<SettingsHelper>();
        if (!m_helper->world.start())
            qFatal("the fake services did not start");
        // The shared state stays the test's when QML reads it.
        QQmlEngine::setObjectOwnership(m_helper->world.appState.get(), QQmlEngine::CppOwnership);
        engine->rootContext()->setContextProperty(u"settings"_s, m_helper.get());
    }

private:
    std::unique_ptr<SettingsHelper> m_helper;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_qml_settings, Setup)

#include "tst_qml_settings.moc"
