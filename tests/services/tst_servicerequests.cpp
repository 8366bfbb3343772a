/*
 * Drives the OpenSubtitles, GitLab and file-server request targets through platform::HttpProvider
 * against one in-process fake HTTP service. It checks method, target, headers and body as the
 * server received them. initTestCase points every service URL and secret at that fake. init resets
 * dropped requests, scripted replies, the release list, the project, the information-list path and
 * the device identifier, so slots that change them leave no trace. Recorder subscribes to a
 * publisher and waits up to kPatienceMs, after which slots read its values or error alongside the
 * service's request log and hit counts.
 */
#include "Tavio_tvOS/services/GitRequest.h"
#include "Tavio_tvOS/services/OSRequest.h"
#include "Tavio_tvOS/services/RequestTavio.h"
#include "Tavio_tvOS/services/ServiceGitLab.h"
#include "Tavio_tvOS/services/ServiceTavio.h"
#include "platform/AppInfo.h"
#include "platform/Config.h"
#include "platform/Device.h"
#include "platform/HttpError.h"
#include "platform/HttpProvider.h"
#include "platform/Json.h"
#include "platform/testing/Recorder.h"
#include "tests/fakes/FakeFileServer.h"
#include "tests/fakes/FakeGitLab.h"
#include "tests/tools/Patience.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace tavio;
using fakes::FakeGitLab;
using fakes::RecordedRequest;
using fakes::Reply;
using platform::testing::Recorder;
using tavio::test::kPatienceMs;

// Registers Reply with the meta-type system so releaseCheckAnswers can use it as a QTest data
// column.
Q_DECLARE_METATYPE(fakes::Reply)

namespace {

// The vendor identifier init injects; it appears in the usage report's deviceUUID parameter and
// X-Uuid header.
const QString kUuid = QStringLiteral("5B0C7E1A-3F9D-4C2B-8E6A-1D2F3A4B5C6D");

// Sends one request of `target` and returns it as the server saw it.
template <class Target> RecordedRequest sent(fakes::FakeService &service, const Target &target) {
    // The log is cleared first, so exactly one logged request proves the target sent once.
    service.clearRequests();
    Recorder recorder(platform::HttpProvider<Target>().requestPublisher(target));
    if (!recorder.wait(kPatienceMs) || service.requestCount() != 1)
        return {};
    return service.lastRequest();
}

// The headers the target set, by name; the client's own (Host, Connection, ...) left out.
QStringList targetHeaders(const RecordedRequest &request, const QList<QByteArray> &names) {
    // Output follows the order of names, not the wire order, and absent headers are left out, so
    // expected lists must follow kOsHeaders order.
    QStringList out;
    for (const QByteArray &name : names) {
        if (request.hasHeader(name))
            out.append(QString::fromLatin1(name + ": " + request.header(name)));
    }
    return out;
}

// Only these headers are compared for the OpenSubtitles targets; the rest are ignored.
const QList<QByteArray> kOsHeaders{"Content-Type", "Api-Key", "Authorization"};

} // namespace

// The request targets of the outside-service clients, and the release check and usage report,
// against fake services over real HTTP.
class TestServiceRequests : public QObject {
    Q_OBJECT

    fakes::FakeService m_service;
    // Created in initTestCase, once the service is listening, because it registers itself on that
    // service.
    std::unique_ptr<FakeGitLab> m_gitLab;

private slots:
    void initTestCase() {
        // The service must be listening before baseUrl() gives an address to configure.
        QVERIFY(m_service.listen());
        m_gitLab = std::make_unique<FakeGitLab>(m_service);
        fakes::FakeFileServer fileServer(m_service);
        // All three services share one base URL; the fake tells them apart by request path.
        for (const char *service : {"opensubtitles", "gitlab", "fileserver"})
            platform::Config::setForTesting(QStringLiteral("services/") + QLatin1String(service),
                                            m_service.baseUrl().toString());
        platform::Config::setForTesting(QStringLiteral("secrets/openSubtitlesApiKey"), QStringLiteral("k3y"));
        platform::Config::setForTesting(QStringLiteral("secrets/gitlabToken"), QString::fromLatin1(FakeGitLab::kToken));
    }

    void init() {
        m_service.clearRequests();
        m_service.dropRequests(0);
        m_gitLab->clearScript();
        // Each slot starts with three releases and the configured project, since several slots
        // change these.
        m_gitLab->setReleases(FakeGitLab::releaseList(3));
        platform::Config::setForTesting(QStringLiteral("gitlab/project"), QString::fromLatin1(FakeGitLab::kProject));
        platform::AppInfo::setPathForTesting(QStringLiteral(TAVIO_TEST_DATA_DIR "/Info.plist"));
        platform::Device::setIdentifierForVendorForTesting(kUuid);
    }

    void openSubtitlesRequests_data() {
        // which indexes the list of requests built in the test slot, because OSRequest values are
        // not stored as a column.
        QTest::addColumn<int>("which");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QByteArray>("body");
        // The two headers every OpenSubtitles target sends; the three later rows also expect the
        // token as Authorization.
        const QStringList json{QStringLiteral("Content-Type: application/json"), QStringLiteral("Api-Key: k3y")};
        QTest::newRow("login") << 0 << QByteArray("POST") << QByteArray("/api/v1/login/") << json
                               << QByteArray("{\"password\":\"p&ss \\\"x\\\"\",\"username\":\"jana\"}");
        // The languages are joined with commas, and each comma is percent-encoded as %2C in the
        // query.
        QTest::newRow("search") << 1 << QByteArray("GET")
                                << QByteArray("/api/v1/subtitles?imdb_id=0111161&languages=cs%2Csk%2Cen")
                                << (json + QStringList{QStringLiteral("Authorization: tok en")}) << QByteArray();
        // An empty language list still sends the parameter, with an empty value.
        QTest::newRow("search, no languages")
            << 2 << QByteArray("GET") << QByteArray("/api/v1/subtitles?imdb_id=0111161&languages=")
            << (json + QStringList{QStringLiteral("Authorization: tok en")}) << QByteArray();
        // file_id goes out as the string "123", matching the body comparison's rule that every
        // value is a string.
        QTest::newRow("download") << 3 << QByteArray("POST") << QByteArray("/api/v1/download/")
                                  << (json + QStringList{QStringLiteral("Authorization: tok en")})
                                  << QByteArray("{\"file_id\":\"123\",\"file_name\":\"x.srt\",\"sub_format\":\"srt\"}");
    }
    void openSubtitlesRequests() {
        QFETCH(int, which);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QStringList, headers);
        QFETCH(QByteArray, body);
        // The token contains a space and must reach the Authorization header unchanged.
        const QString token = QStringLiteral("tok en");
        const QList<OSRequest> requests{
            OSRequest::login(QStringLiteral("jana"), QStringLiteral("p&ss \"x\"")),
            OSRequest::findWith(QStringLiteral("0111161"), {"cs", "sk", "en"}, token),
            OSRequest::findWith(QStringLiteral("0111161"), {}, token),
            OSRequest::download(QStringLiteral("123"), QStringLiteral("x.srt"), token),
        };
        const RecordedRequest request = sent(m_service, requests.at(which));
        QCOMPARE(request.method, method);
        QCOMPARE(request.target, target);
        QCOMPARE(targetHeaders(request, kOsHeaders), headers);
        if (body.isEmpty())
            QVERIFY(request.body.isEmpty());
        else // members in any order, every value a string
            QCOMPARE(QJsonDocument::fromJson(request.body), QJsonDocument::fromJson(body));
    }

    // A refused login fails; the other answers reach decoding whatever their status.
    void onlyTheLoginValidatesItsStatus() {
        // Only login checks the HTTP status (success codes); search and download pass any status
        // to decoding.
        QCOMPARE(OSRequest::login({}, {}).validation(), platform::Validation::SuccessCodes);
        QCOMPARE(OSRequest::findWith({}, {}, {}).validation(), platform::Validation::None);
        QCOMPARE(OSRequest::download({}, {}, {}).validation(), platform::Validation::None);
    }

    // Requests that carry a key, a token or a password go out only over https or to this machine.
    void keyedRequestsNeedHttps() {
        // Returns true only when the publisher ends within kPatienceMs with an HttpError of kind
        // requestMapping, meaning the request was refused before it was sent.
        const auto refused = [](auto publisher) {
            Recorder recorder(publisher);
            const auto *http = recorder.wait(kPatienceMs) && recorder.error()
                                   ? recorder.error()->template as<platform::HttpError>()
                                   : nullptr;
            return http && http->kind == platform::HttpError::Kind::requestMapping;
        };
        // A plain-http host that is not this machine, for both keyed services.
        for (const char *service : {"opensubtitles", "gitlab"})
            platform::Config::setForTesting(QStringLiteral("services/") + QLatin1String(service),
                                            QStringLiteral("http://services.example"));
        QVERIFY(refused(platform::HttpProvider<OSRequest>().requestPublisher(OSRequest::login({}, {}))));
        QVERIFY(refused(platform::HttpProvider<GitRequest>().requestPublisher(GitRequest::getVersion())));
        // The base URLs are restored so later slots reach the fake service again.
        for (const char *service : {"opensubtitles", "gitlab"})
            platform::Config::setForTesting(QStringLiteral("services/") + QLatin1String(service),
                                            m_service.baseUrl().toString());
    }

    void releaseRequest_data() {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QByteArray>("target");
        // A numeric project id is placed in the path as it is.
        QTest::newRow("project id") << QStringLiteral("4242") << QByteArray("/api/v4/projects/4242/releases");
        // The slash in the project is percent-encoded as %2F, so the project stays one path
        // segment.
        QTest::newRow("path-like project stays one segment")
            << QStringLiteral("tavio/tv") << QByteArray("/api/v4/projects/tavio%2Ftv/releases");
    }
    void releaseRequest() {
        QFETCH(QString, project);
        QFETCH(QByteArray, target);
        platform::Config::setForTesting(QStringLiteral("gitlab/project"), project);
        const RecordedRequest request = sent(m_service, GitRequest::getVersion());
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, target);
        // The token from the secrets configuration is sent as PRIVATE-TOKEN, and the target
        // declares no other header.
        QCOMPARE(request.header("PRIVATE-TOKEN"), QByteArray(FakeGitLab::kToken));
        QCOMPARE(GitRequest::getVersion().headers().size(), 1);
        QVERIFY(request.body.isEmpty());
    }

    void releaseRequestNeedsAProject() {
        // An empty project fails the release check with an HttpError and no request reaches the
        // server.
        platform::Config::setForTesting(QStringLiteral("gitlab/project"), QString());
        Recorder recorder(ServiceGitLab().getLatestRelease());
        QVERIFY(recorder.wait(kPatienceMs));
        QVERIFY(recorder.error() && recorder.error()->is<platform::HttpError>());
        QCOMPARE(m_service.requestCount(), 0);
    }

    void usageReport_data() {
        QTest::addColumn<QString>("plist");
        QTest::addColumn<bool>("hasIdentifier");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<bool>("hasHeaders");
        // Model and OS version depend on the running machine, so they are read and percent-encoded
        // here rather than written out.
        const QByteArray model = QUrl::toPercentEncoding(platform::Device::model());
        const QByteArray os = QUrl::toPercentEncoding(platform::Device::systemVersion());
        // The query is compared as bytes, so its parameters must arrive in exactly this order.
        QTest::newRow("everything") << "Info.plist" << true
                                    << "appBundle=com.tavio.tv&appVersion=2.4.1-118&deviceName=" + model +
                                           "&deviceUUID=" + kUuid.toLatin1() + "&osVersion=" + os
                                    << true;
        // A comma in the app version is percent-encoded as %2C.
        QTest::newRow("comma escaped") << "Info-comma.plist" << true
                                       << "appBundle=com.tavio.tv&appVersion=2%2C4-118&deviceName=" + model +
                                              "&deviceUUID=" + kUuid.toLatin1() + "&osVersion=" + os
                                       << true;
        // Without a vendor identifier, neither the query nor the headers are sent, yet the report
        // still ends with true.
        QTest::newRow("no identifier") << "Info.plist" << false << QByteArray() << false;
        // A bundle version that is not text drops the query but keeps the headers.
        QTest::newRow("bundle version not text") << "Info-version-not-text.plist" << true << QByteArray() << true;
        QTest::newRow("no information list") << "missing.plist" << true << QByteArray() << false;
    }
    void usageReport() {
        QFETCH(QString, plist);
        QFETCH(bool, hasIdentifier);
        QFETCH(QByteArray, query);
        QFETCH(bool, hasHeaders);
        platform::AppInfo::setPathForTesting(QStringLiteral(TAVIO_TEST_DATA_DIR "/") + plist);
        // Clearing the identifier lasts only for this row, because init sets it again.
        if (!hasIdentifier)
            platform::Device::setIdentifierForVendorForTesting(std::nullopt);
        Recorder recorder(ServiceTavio().postData());
        QVERIFY(recorder.wait(kPatienceMs));
        // postData always yields exactly one true in these rows, whatever information was missing.
        QCOMPARE(recorder.values(), QList<bool>{true});
        const RecordedRequest request = m_service.lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path(), QByteArray(fakes::FakeFileServer::kDevices));
        QCOMPARE(request.query(), query);
        QCOMPARE(request.hasHeader("X-Uuid"), hasHeaders);
        if (hasHeaders) {
            QCOMPARE(request.header("X-Uuid"), kUuid.toLatin1());
            // Only the beginning of the User-Agent is checked.
            QVERIFY(request.header("User-Agent").startsWith("viv.adizavazavadavuv.izu_2"));
        }
    }

    void otherFileServerRequests() {
        // The letter outside ASCII is sent as UTF-8 percent escapes, the space as %20 and the
        // ampersand as %26, so the name cannot split the query.
        RecordedRequest request = sent(m_service, RequestTavio::getEPGData(QStringLiteral("ČT 1&2")));
        QCOMPARE(request.target, QByteArray("/MEDIA/ATV_Mirel/files/m3u8/getEpgForProgram.php?name=%C4%8CT%201%262"));
        request = sent(m_service, RequestTavio::getTvData());
        QCOMPARE(request.target, QByteArray(fakes::FakeFileServer::kPlaylist));

        // Only the playlist bypasses cached answers.
        ServiceTavio::NetworkingClient::MoyaCacheablePlugin plugin;
        // Runs the plugin on an empty request and reads back only the cache policy it picks for
        // the target.
        const auto policy = [&plugin](const RequestTavio &target) {
            return plugin.prepare(platform::HttpRequest(), target).cachePolicy;
        };
        QCOMPARE(policy(RequestTavio::getTvData()), platform::CachePolicy::ReloadIgnoringLocalCacheData);
        QCOMPARE(policy(RequestTavio::postData()), platform::CachePolicy::UseProtocolCachePolicy);
        QCOMPARE(policy(RequestTavio::getEPGData({})), platform::CachePolicy::UseProtocolCachePolicy);
    }

    void usageReportIgnoresTheAnswer() {
        // Answers the usage report with status 500 to show that postData still yields true and
        // completes.
        m_service.route("GET", fakes::FakeFileServer::kDevices, Reply::withStatus(500));
        Recorder recorder(ServiceTavio().postData());
        QVERIFY(recorder.wait(kPatienceMs));
        QCOMPARE(recorder.values(), QList<bool>{true});
        QVERIFY(recorder.finished());
        // The default plain-text answer is restored for the slots that follow.
        m_service.route("GET", fakes::FakeFileServer::kDevices, Reply::withBody("OK", "text/plain"));
    }

    // Both clients send once more after a failure of their own, and only once.
    void retryOnceThenFail_data() {
        QTest::addColumn<bool>("release");
        QTest::addColumn<int>("drops");
        QTest::newRow("report, one drop") << false << 1;
        QTest::newRow("report, two drops") << false << 2;
        QTest::newRow("release, one drop") << true << 1;
        QTest::newRow("release, two drops") << true << 2;
    }
    void retryOnceThenFail() {
        QFETCH(bool, release);
        QFETCH(int, drops);
        // The fake drops this many incoming requests before answering normally.
        m_service.dropRequests(drops);
        QByteArray path;
        std::optional<platform::Error> error;
        bool delivered = false;
        if (release) {
            Recorder recorder(ServiceGitLab().getLatestRelease());
            QVERIFY(recorder.wait(kPatienceMs));
            error = recorder.error();
            delivered = recorder.lastValue() && recorder.lastValue()->name == u"Tavio 3.0";
            path = FakeGitLab::releasesPath();
        } else {
            Recorder recorder(ServiceTavio().postData());
            QVERIFY(recorder.wait(kPatienceMs));
            error = recorder.error();
            delivered = recorder.values() == QList<bool>{true};
            path = fakes::FakeFileServer::kDevices;
        }
        // Both cases show two hits: with one drop the retry succeeds, and with two the retry is
        // dropped too and no third attempt follows.
        QCOMPARE(m_service.hits(path), 2);
        QCOMPARE(delivered, drops < 2);
        QCOMPARE(error.has_value(), drops >= 2);
        // The failure reported is the transport error itself, of kind underlying, not a wrapped
        // error.
        if (error) { // the client's own error, unchanged
            QVERIFY(error->is<platform::HttpError>());
            QCOMPARE(error->as<platform::HttpError>()->kind, platform::HttpError::Kind::underlying);
        }
    }

    void releaseCheckAnswers_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("outcome");
        // Three releases yield the first in the fake's list as the latest.
        QTest::newRow("three releases") << Reply::withBody(FakeGitLab::releaseList(3)) << "Tavio 3.0";
        QTest::newRow("empty list") << Reply::withBody("[]") << "noReleaseFounded";
        // A 401 with an object body is not rejected by status; it fails at decoding as a
        // JsonError.
        QTest::newRow("refused token") << Reply::withBody("{\"message\":\"401 Unauthorized\"}", "application/json", 401)
                                       << "decoding";
        QTest::newRow("null description")
            << Reply::withBody(
                   "[" +
                   FakeGitLab::release("v1", "Tavio 1", "d").replace("\"description\":\"d\"", "\"description\":null") +
                   "]")
            << "decoding";
        // A 404 status carrying a valid list still decodes, confirming the release check does not
        // validate status.
        QTest::newRow("release list with a 404 status")
            << Reply::withBody(FakeGitLab::releaseList(1), "application/json", 404) << "Tavio 1.0";
    }
    void releaseCheckAnswers() {
        QFETCH(Reply, reply);
        QFETCH(QString, outcome);
        // The next release request is answered with this scripted reply instead of the default
        // list.
        m_gitLab->script(reply);
        Recorder recorder(ServiceGitLab().getLatestRelease());
        QVERIFY(recorder.wait(kPatienceMs));
        // Exactly one request is sent in every row, so none of these answers triggers the retry.
        QCOMPARE(m_service.requestCount(), 1);
        if (outcome == u"noReleaseFounded")
            QVERIFY(recorder.error() && recorder.error()->is<ServiceGitLab::GitLabError>());
        else if (outcome == u"decoding")
            QVERIFY(recorder.error() && recorder.error()->is<platform::JsonError>());
        else
            QCOMPARE(recorder.lastValue()->name, outcome);
    }

    void eachCheckSendsItsOwnRequest() {
        const ServiceGitLab service;
        // Two subscriptions to one service instance run at the same time.
        Recorder first(service.getLatestRelease());
        Recorder second(service.getLatestRelease());
        QVERIFY(first.wait(kPatienceMs) && second.wait(kPatienceMs));
        // Two hits on the releases path mean the checks share no request and no answer, and each
        // receives one release.
        QCOMPARE(m_service.hits(FakeGitLab::releasesPath()), 2);
        QCOMPARE(first.values().size(), 1);
        QCOMPARE(second.values().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestServiceRequests)
#include "tst_servicerequests.moc"
