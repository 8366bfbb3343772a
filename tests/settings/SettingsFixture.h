#pragma once

// The settings screens' world for tests: fake Webshare (with the speed-test file), fake
// OpenSubtitles and a file server on one local port, the service container over a temporary watch
// history, the shared state, and the locator filled as the root screen fills it.
#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/AppState.h"
#include "Tavio_tvOS/core/InterfaceConfiguration.h"
#include "Tavio_tvOS/core/Localization.h"
#include "Tavio_tvOS/services/OSService.h"
#include "Tavio_tvOS/services/OpenSubtitlesService.h"
#include "platform/AppInfo.h"
#include "platform/Config.h"
#include "platform/Device.h"
#include "platform/Keychain.h"
#include "platform/testing/Recorder.h"
#include "tests/fakes/FakeOpenSubtitles.h"
#include "tests/fakes/FakeWebshare.h"

#include <QTemporaryDir>

namespace settings_testing {

// The sample run's Webshare account: "demo" / "demo".
inline const QString kName = QStringLiteral("demo");
inline const QString kPassword = QStringLiteral("demo");
inline const QString kSalt = QStringLiteral("Dm3xQ9aZ");
inline const QString kHash = QStringLiteral("be10602aed89888c0e614ffb02f1e5a94b16c35e");
inline const QString kOSName = QStringLiteral("jana");
inline const QString kOSPassword = QStringLiteral("Žluťoučký kůň 42");
inline const QString kOSService = QStringLiteral("com.tavio.opensubtitles");

class SettingsWorld {
public:
    fakes::FakeService service;
    std::unique_ptr<fakes::FakeWebshare> webshare;
    std::unique_ptr<fakes::FakeOpenSubtitles> openSubtitles;
    QTemporaryDir dir;
    std::shared_ptr<tavio::AppData> appData;
    std::shared_ptr<tavio::AppState> appState;
    std::shared_ptr<tavio::OpenSubtitlesService> openSubtitlesService;

    // Call once a QCoreApplication exists.
    bool start() {
        tavio::StringTable::setLocalization(QStringLiteral("en"));
        if (!service.listen())
            return false;
        webshare = std::make_unique<fakes::FakeWebshare>(service);
        webshare->addAccount({kName, QStringLiteral("demo@example.com"), kSalt, kHash});
        webshare->addFile(QStringLiteral("Pv0gnYZvo6"), QStringLiteral("speedtest.bin"), QByteArray(512 * 1024, 'x'));
        openSubtitles = std::make_unique<fakes::FakeOpenSubtitles>(service);
        openSubtitles->addAccount(kOSName, kOSPassword);
        openSubtitles->addAccount(QStringLiteral("demo"), QStringLiteral("secret42"));
        platform::Config::setForTesting(QStringLiteral("services/webshare"), service.baseUrl().toString());
        platform::Config::setForTesting(QStringLiteral("services/opensubtitles"), service.baseUrl().toString());
        platform::Config::setForTesting(QStringLiteral("secrets/openSubtitlesApiKey"),
                                        QString::fromLatin1(fakes::FakeOpenSubtitles::kApiKey));
        platform::AppInfo::setPathForTesting(QStringLiteral(TAVIO_TEST_DATA_DIR "/Info-full.plist"));
        platform::Device::setIdentifierForVendorForTesting(QStringLiteral("5B0C7E1A-3F9D-4C2B-8E6A-1D2F3A4B5C6D"));

        appData = std::make_shared<tavio::AppData>(tavio::TraktManager::shared(),
                                                   dir.filePath(QStringLiteral("Watched.sqlite")));
        auto *configuration = new tavio::InterfaceConfiguration(*appData->settingStore);
        auto *subtitles = new tavio::SubtitlesConfiguration;
        appState = std::make_shared<tavio::AppState>(tavio::ActivityOverlayView::OverlayState::hide(), true,
                                                     configuration, subtitles);
        configuration->setParent(appState.get());
        subtitles->setParent(appState.get());
        openSubtitlesService = appData->openSubtitles;
        tavio::Resolver &resolver = tavio::Resolver::shared();
        resolver.add(appData);
        resolver.add(appState);
        resolver.add(appData->webshare);
        resolver.add(appData->traktManager);
        resolver.add(openSubtitlesService);
        return true;
    }

    // Logs in to the fake Webshare and stores the login, as the login screen does.
    bool logIn() {
        platform::testing::Recorder<bool> login(appData->webshare->connect(kName, kPassword, true));
        return login.wait(10000) && login.values() == QList<bool>{true};
    }

    // The OpenSubtitles keychain items as they are: absent, or their stored text ("null" for none).
    static std::optional<QByteArray> openSubtitlesItem(const QString &account) {
        const auto data = platform::Keychain::readData(kOSService, account);
        return data.ok() ? data.value() : std::optional<QByteArray>(QByteArrayLiteral("<unreadable>"));
    }
    static void removeOpenSubtitlesItems() {
        for (const char *account : {"username", "password", "token"})
            platform::Keychain::remove(kOSService, QString::fromLatin1(account));
    }
};

} // namespace settings_testing
