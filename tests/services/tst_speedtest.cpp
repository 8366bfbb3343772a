/*
 * Tests the speed test end to end: a fake Webshare hands out the download link and a fake file
 * server sends the file, both on one local HTTP service, while the login lives in a real keychain.
 * initTestCase logs in once through a shared Webshare client, and each test builds its own
 * SpeedTest over that client. A stepping clock fixes the elapsed time, so every rate is exact.
 * Each test checks what gets emitted, the stored NetworkSpeed default, and the log lines written
 * since the log's size was read before the run.
 */
#include "Tavio_tvOS/core/Log.h"
#include "Tavio_tvOS/services/SpeedTest.h"
#include "WSKit/WSStore.h"
#include "WSKit/WebshareService.h"
#include "platform/AppInfo.h"
#include "platform/Config.h"
#include "platform/Device.h"
#include "platform/HttpError.h"
#include "platform/UserDefaults.h"
#include "platform/testing/Recorder.h"
#include "tests/fakes/FakeFileServer.h"
#include "tests/fakes/FakeWebshare.h"
#include "tests/tools/Patience.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QTest>

using namespace tavio;
using fakes::FakeWebshare;
using platform::testing::Recorder;
using tavio::test::kPatienceMs;

namespace {

const QString kUuid = QStringLiteral("5B0C7E1A-3F9D-4C2B-8E6A-1D2F3A4B5C6D");
const QString kName = QStringLiteral("jana");
const QString kPassword = QStringLiteral("Žluťoučký kůň 42");
// SHA-1 of the MD5-crypt of the password with the salt "Ab3.xY/9", computed outside the program.
const QString kHash = QStringLiteral("c53548ea7d1289fc79108b5c2cbc6e85173fc2b6");
const QString kSpeed = QStringLiteral("NetworkSpeed");

// A clock that reads `start` first and `start + elapsed` after.
SpeedTest::Clock steppingClock(double start, double elapsed) {
    // The count sits behind a shared pointer, so every copy of the returned lambda advances the
    // same counter. The first reading is start in each copy, and every later reading is start +
    // elapsed.
    auto calls = std::make_shared<int>(0);
    return [calls, start, elapsed] { return (*calls)++ == 0 ? start : start + elapsed; };
}

// The messages the file logger got since `from` bytes into its file, without their times.
QStringList loggedSince(qint64 from) {
    // A log file that can't be opened, or can't be seeked to from, yields an empty list rather
    // than a failure.
    QFile file(tavio::Log::shared().file());
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return {};
    QStringList messages;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
        messages.append(line.section(u' ', 1));
    return messages;
}

qint64 logSize() {
    // Read before a run, this size is the offset loggedSince starts from, so messages from earlier
    // tests are skipped.
    return QFileInfo(tavio::Log::shared().file()).size();
}

} // namespace

// The speed test against a fake Webshare (the link) and a fake file server (the file, sent at a
// chosen rate) over real HTTP, with the login in a real keychain.
class TestSpeedTest : public QObject {
    Q_OBJECT

    fakes::FakeService m_service;
    // Fake Webshare, file server and client are created in initTestCase, after the service
    // listens, because they need its base URL.
    std::unique_ptr<FakeWebshare> m_webshare;
    std::unique_ptr<fakes::FakeFileServer> m_files;
    std::unique_ptr<WSKit::WebshareService> m_facade;

    // Scripts the next file-link reply as an OK status carrying the given link.
    void linkTo(const QString &link) {
        m_webshare->script(
            FakeWebshare::kFileLink,
            FakeWebshare::xmlReply({{QStringLiteral("status"), QStringLiteral("OK")}, {QStringLiteral("link"), link}}));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_service.listen());
        m_webshare = std::make_unique<FakeWebshare>(m_service);
        m_webshare->addAccount({kName, {}, QStringLiteral("Ab3.xY/9"), kHash});
        m_files = std::make_unique<fakes::FakeFileServer>(m_service);
        // The Webshare URL, app info and device identifier must be set before the client below is
        // constructed and logs in.
        platform::Config::setForTesting(QStringLiteral("services/webshare"), m_service.baseUrl().toString());
        platform::AppInfo::setPathForTesting(QStringLiteral(TAVIO_TEST_DATA_DIR "/Info.plist"));
        platform::Device::setIdentifierForVendorForTesting(kUuid);
        m_facade = std::make_unique<WSKit::WebshareService>();
        Recorder login(m_facade->connect(kName, kPassword, true));
        // The later tests rely on this one login: the token stays in the store for each of them.
        QVERIFY(login.wait(kPatienceMs));
        QCOMPARE(login.values(), QList<bool>{true});
    }

    void init() {
        m_webshare->clearScripts();
        m_service.clearRequests();
        // Clears any dropping left armed by the transport-failure row.
        m_service.dropRequests(0);
        // Seeds a known speed, so each failing test can show that the stored value stayed at 3.25.
        platform::UserDefaults::standard().setValue(kSpeed, 3.25);
    }

    void rate_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("text");
        // 10485760 bytes × 8 / 2 s / 1048576 = 40 Mbps, formatted with one decimal.
        QTest::newRow("10 MiB in 2 s") << qint64(10485760) << 2.0 << 40.0 << "40.0 Mbps";
        // 1000000 × 8 / 1 s / 1048576 = 7.62939453125, which is shown rounded to 7.6.
        QTest::newRow("a million bytes in 1 s") << qint64(1000000) << 1.0 << 7.62939453125 << "7.6 Mbps";
        // With zero elapsed, the expected rate is -8 / 1048576 rather than an infinity, and it
        // prints as "-0.0 Mbps".
        QTest::newRow("no time passed") << qint64(5000) << 0.0 << -0.00000762939453125 << "-0.0 Mbps";
    }
    void rate() {
        QFETCH(qint64, bytes);
        QFETCH(double, elapsed);
        QFETCH(double, rate);
        QFETCH(QString, text);
        QCOMPARE(SpeedTest::rate(bytes, elapsed), rate);
        QCOMPARE(SpeedTest::formatted(rate), text);
    }

    // The whole file is counted, at the rate the clock gives, and the rate is stored exactly.
    void measuresTheDownload() {
        m_files->serveSpeedTestFile("/speed/10MiB", 10485760, 0);
        linkTo(m_service.url(QStringLiteral("/speed/10MiB")).toString());
        // The clock reads 1000 and then 1002, so the rate depends on the byte count alone and
        // comes out at exactly 40.0.
        SpeedTest test(*m_facade, steppingClock(1000, 2.0), std::chrono::seconds(10));
        const qint64 logged = logSize();
        Recorder recorder(test.test());
        QVERIFY(recorder.wait(20000));
        QCOMPARE(recorder.values(), QStringList{QStringLiteral("40.0 Mbps")});
        QCOMPARE(loggedSince(logged), QStringList{QStringLiteral("Download Speed: 40")});
        // An exact double comparison is used because the stored value should be the unrounded
        // rate.
        QCOMPARE(platform::UserDefaults::standard().doubleValue(kSpeed), 40.0);
        QCOMPARE(test.lastSpeed(), 40.0);
        // Still one token: measuring does not open a second login.
        QCOMPARE(m_webshare->activeTokens().size(), 1);
        const auto linkRequest = m_service.requests(FakeWebshare::kFileLink);
        QCOMPARE(linkRequest.size(), 1);
        QVERIFY(linkRequest.first().body.contains("ident=Pv0gnYZvo6"));
    }

    // The limit covers the whole transfer, not only the time without data.
    void slowTransferTimesOut() {
        m_files->serveSpeedTestFile("/speed/slow", 400000, 100000); // 4 s of data, always flowing
        linkTo(m_service.url(QStringLiteral("/speed/slow")).toString());
        // The file needs about 4 s at 100000 bytes/s, but the limit is 400 ms, so the timeout must
        // fire while data is still arriving.
        SpeedTest test(*m_facade, steppingClock(0, 1), std::chrono::milliseconds(400));
        QElapsedTimer timer;
        timer.start();
        Recorder recorder(test.test());
        QVERIFY(recorder.wait(10000));
        // A bound well under the 4 s transfer shows the test was cut off rather than left to
        // finish.
        QVERIFY(timer.elapsed() < 3000);
        const auto *error = recorder.error() ? recorder.error()->as<platform::HttpError>() : nullptr;
        QVERIFY(error && error->kind == platform::HttpError::Kind::underlying);
        // The timeout surfaces as an HttpError wrapping a transport error whose code is
        // QNetworkReply::TimeoutError.
        QCOMPARE(error->error->as<platform::TransportError>()->code, int(QNetworkReply::TimeoutError));
        QCOMPARE(platform::UserDefaults::standard().doubleValue(kSpeed), 3.25);
    }

    void failuresKeepTheLastSpeed_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("logged"); // only a failed download is logged
        // This path is never served, so the download gets an error status.
        QTest::newRow("error status") << "/speed/missing"
                                      << "status" << true;
        QTest::newRow("no link") << ""
                                 << "noLink" << false;
        // The link arrives but isn't http(s), so SpeedTest rejects it with its own error before
        // any download.
        QTest::newRow("not a web link") << "file:///etc/passwd"
                                        << "noLink" << false;
        QTest::newRow("no link element") << "none"
                                         << "webshare" << false; // the Webshare client's own failure
        QTest::newRow("dropped transfer") << "/speed/dropped"
                                          << "transport" << true;
    }
    void failuresKeepTheLastSpeed() {
        QFETCH(QString, link);
        QFETCH(QString, failure);
        QFETCH(bool, logged);
        const qint64 logStart = logSize();
        m_files->serveSpeedTestFile("/speed/dropped", 1000, 0);
        // "none" scripts an OK reply that carries no link element at all.
        if (link == u"none")
            m_webshare->script(FakeWebshare::kFileLink,
                               FakeWebshare::xmlReply({{QStringLiteral("status"), QStringLiteral("OK")}}));
        else
            linkTo(link.startsWith(u'/') ? m_service.url(link).toString() : link);
        if (failure == u"transport") {
            // Drop the download only: the link request comes first.
            connect(
                &m_service, &fakes::FakeService::requestReceived, this,
                [this](const fakes::RecordedRequest &r) {
                    // The link request under /api/ arrives first. Only then is the next single
                    // request, the download, set to be dropped. The connection is single-shot, so
                    // it fires once.
                    if (r.path().startsWith("/api/"))
                        m_service.dropRequests(1);
                },
                Qt::SingleShotConnection);
        }
        // The ten-second limit is long enough that any failure comes from the scripted fault and
        // not from a timeout.
        SpeedTest test(*m_facade, steppingClock(0, 1), std::chrono::seconds(10));
        Recorder recorder(test.test());
        QVERIFY(recorder.wait(10000));
        QVERIFY(recorder.values().isEmpty());
        QVERIFY(recorder.error());
        if (failure == u"noLink") {
            QVERIFY(recorder.error()->is<SpeedTest::SpeedTestError>());
        } else if (failure == u"webshare") {
            QVERIFY(recorder.error()->is<WSKit::WSAPIService::WSServiceError>());
        } else {
            const auto *http = recorder.error()->as<platform::HttpError>();
            QVERIFY(http);
            QCOMPARE(http->kind, failure == u"status" ? platform::HttpError::Kind::statusCode
                                                      : platform::HttpError::Kind::underlying);
        }
        QCOMPARE(platform::UserDefaults::standard().doubleValue(kSpeed), 3.25);
        const QStringList messages = loggedSince(logStart);
        // Only failures after a link was obtained, error status or dropped transfer, write one log
        // line.
        QCOMPARE(messages.size(), logged ? 1 : 0);
        if (logged)
            QCOMPARE(messages.first(), QStringLiteral("Speed Test Error: ") + recorder.error()->description());
    }

    void notLoggedInGetsWebsharesError() {
        // Removes the stored token, so a client built afterwards starts without one.
        QVERIFY(WSKit::WSStore().setToken(std::nullopt));
        WSKit::WebshareService notLoggedIn; // reads the store as it is now
        SpeedTest test(notLoggedIn, steppingClock(0, 1), std::chrono::seconds(10));
        Recorder recorder(test.test());
        QVERIFY(recorder.wait(kPatienceMs));
        // Without a token, the link request fails in the Webshare client with unknownLoginToken,
        // before any HTTP is sent.
        QVERIFY(recorder.error() && recorder.error()->is<WSKit::WebshareService::WSError>());
        QCOMPARE(*recorder.error()->as<WSKit::WebshareService::WSError>(),
                 WSKit::WebshareService::WSError::unknownLoginToken);
        QCOMPARE(platform::UserDefaults::standard().doubleValue(kSpeed), 3.25);
        // Log back in for the other tests.
        Recorder login(m_facade->connect(kName, kPassword, true));
        QVERIFY(login.wait(kPatienceMs));
    }
};

// Runs under a QCoreApplication without a GUI, which is enough for the network fakes and the event
// loop.
QTEST_GUILESS_MAIN(TestSpeedTest)
#include "tst_speedtest.moc"
