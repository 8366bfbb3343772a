#pragma once

// The fake Webshare host and the app settings the Webshare facade tests share.

#include "platform/AppInfo.h"
#include "platform/Config.h"
#include "platform/Device.h"
#include "tests/fakes/FakeWebshare.h"

#include <memory>

namespace wstest {

inline const QString kUuid = QStringLiteral("5B0C7E1A-3F9D-4C2B-8E6A-1D2F3A4B5C6D");
inline const QString kName = QStringLiteral("jana");
inline const QString kEmail = QStringLiteral("jana@example.cz");
inline const QString kPassword = QStringLiteral("Žluťoučký kůň 42");
// SHA-1 of `openssl passwd -1 -salt 'Ab3.xY/9' 'Žluťoučký kůň 42'`, computed outside the program.
inline const QString kHash = QStringLiteral("c53548ea7d1289fc79108b5c2cbc6e85173fc2b6");
// A second account, for a login as someone else. The hash is computed the same way.
inline const QString kOtherName = QStringLiteral("petr");
inline const QString kOtherPassword = QStringLiteral("Petrovo heslo 7");
inline const QString kOtherHash = QStringLiteral("f99956628bd16c1c0a910beb5a628f0db30ab9d8"); // salt "Qx7.Rt/2"
inline const QByteArray kClip = QByteArrayLiteral("0123456789abcdefghijklmnopqrstuvwxyz");

struct WebshareFixture {
    fakes::FakeService service;
    std::unique_ptr<fakes::FakeWebshare> webshare;

    bool start() {
        if (!service.listen())
            return false;
        webshare = std::make_unique<fakes::FakeWebshare>(service);
        webshare->addAccount({kName, kEmail, QStringLiteral("Ab3.xY/9"), kHash});
        webshare->addAccount({kOtherName, QString(), QStringLiteral("Qx7.Rt/2"), kOtherHash});
        webshare->addFile(QStringLiteral("clip"), QStringLiteral("clip.mp4"), kClip);
        platform::Config::setForTesting(QStringLiteral("services/webshare"), service.baseUrl().toString());
        platform::AppInfo::setPathForTesting(QStringLiteral(TAVIO_TEST_DATA_DIR "/Info.plist"));
        return true;
    }
    void reset() {
        service.dropRequests(0);
        service.clearRequests();
        webshare->clearScripts();
        platform::Device::setIdentifierForVendorForTesting(kUuid);
    }
};

} // namespace wstest
