#pragma once

// The catalogue tests' surroundings: the fake catalogue on 127.0.0.1 as the "catalogue" service, an
// information property list with a token and a version, and a fixed vendor identifier.

#include "tests/fakes/FakeCatalogue.h"
#include "tests/fakes/FakeService.h"

#include "platform/AppInfo.h"
#include "platform/Config.h"
#include "platform/Device.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/RoundTrip.h"

#include <QString>

#include <memory>

namespace catalogue_test {

inline constexpr char kToken[] = "mirel-Tok+en/=1";
inline constexpr char kTokenOnTheWire[] = "mirel-Tok%2Ben%2F%3D1";
inline constexpr char kUuid[] = "0F8FAD5B-D9CB-469F-A165-70867728950E";
inline constexpr char kUserAgent[] = "viv.adizavazavadavuv.izu_2.1.0";

inline QString plist(const char *name) {
    return QStringLiteral(TAVIO_TEST_DATA_DIR "/") + QLatin1String(name);
}

class CatalogueTestEnv {
public:
    fakes::FakeService service;
    std::unique_ptr<fakes::FakeCatalogue> catalogue;

    // Call from initTestCase().
    bool start() {
        if (!service.listen())
            return false;
        catalogue = std::make_unique<fakes::FakeCatalogue>(service);
        return true;
    }
    // Call from init(): the usual surroundings, nothing recorded yet.
    void reset() {
        platform::Config::setForTesting(QStringLiteral("services/catalogue"), service.baseUrl().toString());
        platform::AppInfo::setPathForTesting(plist("catalogue-info.plist"));
        platform::Device::setIdentifierForVendorForTesting(QString::fromLatin1(kUuid));
        catalogue->requireAccessToken({});
        service.dropRequests(0);
        service.clearRequests();
    }
    // The requests the fake has seen once a later one, sent through the same client, has come back
    // (that one not counted); -1 when it does not come back. A request sent before on another
    // connection may still be on its way (see RoundTrip.h): this shows that nothing went out, never
    // that an expected request has arrived.
    int requestsWhenSettled() {
        const QByteArray marker = "/settled";
        if (!platform::testing::roundTrip(service.url(QString::fromLatin1(marker))))
            return -1;
        return service.requestCount() - service.hits(marker);
    }
    // Call from cleanupTestCase().
    static void finish() {
        platform::AppInfo::setPathForTesting({});
        platform::Config::resetForTesting();
        platform::Device::resetForTesting();
    }
};

// Waits for a publisher to complete and gives the recorder back.
template <class T> std::unique_ptr<platform::testing::Recorder<T>> record(const platform::Publisher<T> &publisher) {
    auto recorder = std::make_unique<platform::testing::Recorder<T>>(publisher);
    recorder->wait(10000);
    return recorder;
}

} // namespace catalogue_test
