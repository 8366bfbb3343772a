/*
 * Tests WSAPIService end to end against a scripted fake Webshare host that listens on loopback
 * over real HTTP. initTestCase starts the fake server and points the "services/webshare" setting
 * at its base URL. init clears the recorded requests and scripted answers and restores the default
 * Info.plist and vendor identifier, so every test starts with all identity headers available. Each
 * test wraps one publisher in a Recorder and waits up to kPatienceMs. It then checks what was
 * emitted or failed, and what the fake server received: method, target, form body, headers and how
 * many requests arrived.
 */
#include "WSKit/CommonErrors.h"
#include "WSKit/WSAPIService.h"
#include "platform/AppInfo.h"
#include "platform/Config.h"
#include "platform/Device.h"
#include "platform/HttpEncoding.h"
#include "platform/HttpError.h"
#include "platform/NetworkLoggerPlugin.h"
#include "platform/testing/Recorder.h"
#include "tests/fakes/FakeWebshare.h"
#include "tests/tools/Patience.h"

#include <QFile>
#include <QTest>
#include <QUrlQuery>

using namespace WSKit;
using fakes::FakeWebshare;
using fakes::Reply;
using platform::testing::Recorder;
using WSServiceError = WSAPIService::WSServiceError;
using tavio::test::kPatienceMs;

// Registers WSServiceError with Qt's meta-type system, which QTest data columns and QCOMPARE
// output rely on for the expected-error column.
Q_DECLARE_METATYPE(WSServiceError)

namespace {

// Fixed vendor identifier installed by init; its Latin-1 form is expected verbatim in the
// device_uuid form field and the X-Uuid header.
const QString kUuid = QStringLiteral("5B0C7E1A-3F9D-4C2B-8E6A-1D2F3A4B5C6D");

// Narrows a recorder's error to a WSServiceError. It returns nullopt both when there is no error
// and when the error is of another kind, such as HttpError. In answersAreChecked, that second case
// is still caught, because the value-count check then finds 0 values where 1 was expected.
template <class T> std::optional<WSServiceError> serviceError(const Recorder<T> &recorder) {
    const std::optional<platform::Error> error = recorder.error();
    if (!error || !error->template is<WSServiceError>())
        return std::nullopt;
    return *error->template as<WSServiceError>();
}

} // namespace

// The request target and the API service against a fake Webshare host over real HTTP.
class TestWSAPIService : public QObject {
    Q_OBJECT

    fakes::FakeService m_service;
    // Held by pointer because it can only be built from m_service once the server is listening, in
    // initTestCase.
    std::unique_ptr<FakeWebshare> m_webshare;
    // One service instance shared by all tests; the per-test overrides of the host, property list
    // and vendor identifier take effect on it without recreating it.
    WSAPIService m_api;

private slots:
    void initTestCase() {
        QVERIFY(m_service.listen());
        m_webshare = std::make_unique<FakeWebshare>(m_service);
        // unusableHostSendsNothing overwrites this setting and restores this same value
        // afterwards.
        platform::Config::setForTesting(QStringLiteral("services/webshare"), m_service.baseUrl().toString());
    }

    void init() {
        m_service.clearRequests();
        m_webshare->clearScripts();
        // The data directory macro is joined to the file name by string-literal concatenation at
        // compile time.
        platform::AppInfo::setPathForTesting(QStringLiteral(TAVIO_TEST_DATA_DIR "/Info.plist"));
        platform::Device::setIdentifierForVendorForTesting(kUuid);
    }

    // Each endpoint: its path under /api, POST, a form body with the keys in ascending order.
    void requestsAreFormPosts_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        // Keys appear in ascending order (device_uuid before wst), and the token's +, = and & are
        // percent-escaped so they cannot split or alter the form fields.
        const QByteArray wst = "device_uuid=" + kUuid.toLatin1() + "&wst=t%2Bk%3D%26";
        QTest::newRow("salt") << 0 << QByteArray(FakeWebshare::kSalt)
                              << QByteArray("username_or_email=jana%40example.cz");
        // An empty name still sends the key, with an empty value.
        QTest::newRow("salt, empty name") << 1 << QByteArray(FakeWebshare::kSalt) << QByteArray("username_or_email=");
        // Keys come out sorted even though login receives them in another order; the space is sent
        // as %20 rather than +, and the integer 1 as the text 1.
        QTest::newRow("login") << 2 << QByteArray(FakeWebshare::kLogin)
                               << QByteArray("keep_logged_in=1&password=0a1b&username_or_email=jana%20n");
        // getStreamLink adds download_type=video_stream itself; the ident's / and ? are escaped as
        // %2F and %3F.
        QTest::newRow("file link") << 3 << QByteArray(FakeWebshare::kFileLink)
                                   << "device_uuid=" + kUuid.toLatin1() +
                                          "&download_type=video_stream&ident=Ab%2F1%3F&wst=t%2Bk%3D%26";
        QTest::newRow("user data") << 4 << QByteArray(FakeWebshare::kUserData) << wst;
        QTest::newRow("logout") << 5 << QByteArray(FakeWebshare::kLogout) << wst;
    }
    void requestsAreFormPosts() {
        QFETCH(int, which);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        // Each of these characters has a meaning in a form body, so only an escaped form can match
        // the expected bodies.
        const QString token = QStringLiteral("t+k=&");
        // A failing QVERIFY inside the lambda returns only from the lambda, so a timeout is
        // recorded and the request checks below still run.
        const auto send = [&](auto publisher) { QVERIFY(Recorder(publisher).wait(kPatienceMs)); };
        switch (which) {
        case 0:
            send(m_api.getSalt(QStringLiteral("jana@example.cz")));
            break;
        case 1:
            send(m_api.getSalt(QString()));
            break;
        case 2:
            send(m_api.login({{QStringLiteral("username_or_email"), QStringLiteral("jana n")},
                              {QStringLiteral("password"), QStringLiteral("0a1b")},
                              {QStringLiteral("keep_logged_in"), 1}}));
            break;
        case 3:
            send(m_api.getStreamLink(QStringLiteral("Ab/1?"), kUuid, token));
            break;
        case 4:
            send(m_api.getUserData(kUuid, token));
            break;
        case 5:
            send(m_api.logout(kUuid, token));
            break;
        }
        // Exactly one request per call: no duplicate and no extra request.
        QCOMPARE(m_service.requestCount(), 1);
        const fakes::RecordedRequest request = m_service.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, path);
        QCOMPARE(request.body, body);
        // The charset parameter is part of the expected value, so the header must match this exact
        // text.
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
    }

    // Either all three headers or none of them.
    void headersAllOrNothing_data() {
        QTest::addColumn<QString>("plist");
        QTest::addColumn<bool>("withDevice");
        QTest::addColumn<bool>("expected");
        QTest::newRow("all present") << "Info.plist" << true << true;
        QTest::newRow("no vendor identifier") << "Info.plist" << false << false;
        QTest::newRow("no credential") << "Info-without-credential.plist" << true << false;
        QTest::newRow("version not text") << "Info-version-not-text.plist" << true << false;
        QTest::newRow("no property list") << "missing.plist" << true << false;
    }
    void headersAllOrNothing() {
        QFETCH(QString, plist);
        QFETCH(bool, withDevice);
        QFETCH(bool, expected);
        platform::AppInfo::setPathForTesting(QStringLiteral(TAVIO_TEST_DATA_DIR "/") + plist);
        // nullopt simulates a device with no vendor identifier.
        platform::Device::setIdentifierForVendorForTesting(withDevice ? std::optional(kUuid) : std::nullopt);

        // getSalt serves as the probe because it needs no token; only the headers of the request
        // it sends are examined.
        QVERIFY(Recorder(m_api.getSalt(QStringLiteral("jana"))).wait(kPatienceMs));
        const fakes::RecordedRequest request = m_service.lastRequest();
        if (expected) {
            QCOMPARE(request.header("X-Uuid"), kUuid.toLatin1());
            // The expected agent text comes from the test Info.plist.
            QCOMPARE(request.header("User-Agent"), QByteArray("com.tavio.tv_2.4.1"));
            QCOMPARE(request.header("Authorization"), QByteArray("Basic d2Vic2hhcmUtYXBwOnRlc3Q="));
        } else {
            QVERIFY(!request.hasHeader("X-Uuid"));
            // Only asserts that the app's own agent prefix is absent, not the header itself,
            // leaving room for a default agent added by the HTTP client.
            QVERIFY(!request.header("User-Agent").startsWith("com.tavio.tv"));
            QVERIFY(!request.hasHeader("Authorization"));
        }
    }

    // Each operation's answer checks, on scripted answers; the status code is never looked at.
    void answersAreChecked_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<std::optional<WSServiceError>>("error");
        // Prepends status OK, so the status element comes first in the scripted document.
        const auto ok = [](QList<QPair<QString, QString>> more) {
            more.prepend({QStringLiteral("status"), QStringLiteral("OK")});
            return FakeWebshare::xmlReply(more);
        };
        const auto fatal = FakeWebshare::fatal(QStringLiteral("X"), QStringLiteral("No."));
        // An HTML gateway page with status 502, used where an operation must treat a non-XML body
        // as a missing answer.
        const Reply notXml = Reply::withBody("<html><body>502 Bad Gateway", "text/html", 502);
        // Puts bytes that are not valid UTF-8 into each element the operations read, so every
        // operation hits its decoding failure.
        const Reply notUtf8 = Reply::withBody("<response><status>OK</status><salt>\xff\xfe</salt>"
                                              "<token>\xff</token><link>\xc3</link></response>",
                                              "text/xml");
        const std::optional<WSServiceError> none;

        // getSalt succeeds only when status is exactly OK and a salt element is present.
        QTest::newRow("salt ok") << 0 << ok({{"salt", "Ab3.xY/9"}}) << none;
        QTest::newRow("salt without salt")
            << 0 << ok({}) << std::optional(WSServiceError::didNotreceivedSaltInformation);
        QTest::newRow("salt with fatal status")
            << 0 << FakeWebshare::xmlReply({{"status", "FATAL"}, {"salt", "Ab3.xY/9"}})
            << std::optional(WSServiceError::didNotreceivedSaltInformation);
        // The status comparison is case-sensitive: ok with a salt still fails.
        QTest::newRow("salt, status in lower case") << 0 << FakeWebshare::xmlReply({{"status", "ok"}, {"salt", "s"}})
                                                    << std::optional(WSServiceError::didNotreceivedSaltInformation);
        QTest::newRow("salt not utf-8") << 0 << notUtf8 << std::optional(WSServiceError::encodingResponseFailed);

        QTest::newRow("login ok") << 1 << ok({{"token", "tok"}}) << none;
        // login looks only for a token: with one present, even a FATAL status succeeds.
        QTest::newRow("login token with fatal status")
            << 1 << FakeWebshare::xmlReply({{"status", "FATAL"}, {"token", "tok"}}) << none;
        QTest::newRow("login fatal") << 1 << fatal << std::optional(WSServiceError::didNotReceivedLoginToken);
        QTest::newRow("login ok without token")
            << 1 << ok({}) << std::optional(WSServiceError::didNotReceivedLoginToken);
        QTest::newRow("login not utf-8") << 1 << notUtf8 << std::optional(WSServiceError::encodingResponseFailed);

        QTest::newRow("link ok") << 2 << ok({{"link", "https://h/f.mkv"}}) << none;
        // The stream link, like the login token, is accepted whatever the status says.
        QTest::newRow("link with fatal status")
            << 2 << FakeWebshare::xmlReply({{"status", "FATAL"}, {"link", "https://h/f.mkv"}}) << none;
        QTest::newRow("link missing") << 2 << fatal << std::optional(WSServiceError::missingLoginLink);
        // A body that is not XML counts as a missing link.
        QTest::newRow("link not xml") << 2 << notXml << std::optional(WSServiceError::missingLoginLink);
        // This operation reports decodingData rather than the encodingResponseFailed the others
        // report.
        QTest::newRow("link not utf-8") << 2 << notUtf8 << std::optional(WSServiceError::decodingData);

        // getUserData accepts any XML document, even one with no elements, a FATAL answer or a 500
        // status.
        QTest::newRow("user data without any element") << 3 << FakeWebshare::xmlReply({}) << none;
        QTest::newRow("user data fatal is still data") << 3 << fatal << none;
        QTest::newRow("user data, error status with xml")
            << 3 << FakeWebshare::xmlReply({{"username", "jana"}}, 500) << none;
        // Only a body that is not an XML document, or an empty one, makes getUserData fail.
        QTest::newRow("user data 401 not xml") << 3 << Reply::withBody("Unauthorized", "text/plain", 401)
                                               << std::optional(WSServiceError::parsingOfUserInformationsFailed);
        QTest::newRow("user data empty body")
            << 3 << Reply::withStatus(200) << std::optional(WSServiceError::parsingOfUserInformationsFailed);
        QTest::newRow("user data not utf-8") << 3 << notUtf8 << std::optional(WSServiceError::encodingResponseFailed);

        QTest::newRow("logout ok") << 4 << ok({}) << none;
        QTest::newRow("logout fatal") << 4 << fatal << std::optional(WSServiceError::unknownLogoutProblem);
        // logout succeeds only on exactly OK; Ok, a missing status or a body that is not XML all
        // give unknownLogoutProblem.
        QTest::newRow("logout Ok") << 4 << FakeWebshare::xmlReply({{"status", "Ok"}})
                                   << std::optional(WSServiceError::unknownLogoutProblem);
        QTest::newRow("logout without status")
            << 4 << FakeWebshare::xmlReply({}) << std::optional(WSServiceError::unknownLogoutProblem);
        QTest::newRow("logout not xml") << 4 << notXml << std::optional(WSServiceError::unknownLogoutProblem);
        QTest::newRow("logout not utf-8") << 4 << notUtf8 << std::optional(WSServiceError::encodingResponseFailed);
    }
    void answersAreChecked() {
        QFETCH(int, which);
        QFETCH(Reply, reply);
        QFETCH(std::optional<WSServiceError>, error);
        // Every path gets the same scripted reply, so whichever operation the row selects receives
        // it.
        for (const char *path : {FakeWebshare::kSalt, FakeWebshare::kLogin, FakeWebshare::kFileLink,
                                 FakeWebshare::kUserData, FakeWebshare::kLogout})
            m_webshare->script(path, reply);

        // Success means exactly one value and a completed publisher; failure means no value and
        // the expected service error.
        const auto check = [&](auto publisher) {
            Recorder recorder(publisher);
            QVERIFY(recorder.wait(kPatienceMs));
            QCOMPARE(serviceError(recorder), error);
            QCOMPARE(recorder.values().size(), error ? 0 : 1);
            QVERIFY(error || recorder.finished());
        };
        const QString token = QStringLiteral("tok");
        switch (which) {
        case 0:
            check(m_api.getSalt(QStringLiteral("jana")));
            break;
        case 1:
            check(m_api.login({}));
            break;
        case 2:
            check(m_api.getStreamLink(QStringLiteral("id"), kUuid, token));
            break;
        case 3:
            check(m_api.getUserData(kUuid, token));
            break;
        case 4:
            check(m_api.logout(kUuid, token));
            break;
        }
        QCOMPARE(m_service.requestCount(), 1); // decoding failures are not sent again
    }

    void successfulAnswersArriveWhole() {
        // The extra element is ignored, and the FATAL status does not stop the token from
        // arriving.
        m_webshare->script(FakeWebshare::kLogin,
                           FakeWebshare::xmlReply({{"status", "FATAL"}, {"token", "tok-1"}, {"extra", "x"}}));
        Recorder login(m_api.login({}));
        QVERIFY(login.wait(kPatienceMs));
        QCOMPARE(login.values().size(), 1);
        QCOMPARE(login.values().first().token, QStringLiteral("tok-1"));
        QCOMPARE(login.values().first().status, QStringLiteral("FATAL"));
        // nodeName holds the root element's name.
        QCOMPARE(login.values().first().nodeName, QStringLiteral("response"));

        m_webshare->script(FakeWebshare::kLogout, FakeWebshare::xmlReply({{"status", "OK"}}));
        Recorder logout(m_api.logout(kUuid, QStringLiteral("tok-1")));
        QVERIFY(logout.wait(kPatienceMs));
        // A successful logout emits the single value true.
        QCOMPARE(logout.values(), QList<bool>{true});
    }

    // Only a Webshare document can refuse a name or a password. A gateway's or a proxy's page, a bare
    // text, an empty body or any server error is the service failing: the HTTP client's status-code
    // failure, never the refusal that would make the app forget a login or say a password is wrong.
    void nonWebshareAnswersAreServiceFailures_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<Reply>("reply");
        // The same deeply nested fixture tested in tst_wsmodels; here it must end in a status-code
        // failure rather than a crash or a refusal.
        QFile nested(QFINDTESTDATA("data/salt-nested-60000.xml"));
        QVERIFY(nested.open(QIODevice::ReadOnly));
        const QList<QPair<const char *, Reply>> answers{
            {"502 page", Reply::withBody("<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html", 502)},
            {"proxy's xhtml", Reply::withBody("<html><body><p>Access denied by proxy</p></body></html>", "text/html")},
            {"plain text", Reply::withBody("Service temporarily unavailable", "text/plain")},
            {"empty body", Reply::withStatus(200)},
            {"refusal with a 503", FakeWebshare::xmlReply({{"status", "FATAL"}, {"message", "Try later."}}, 503)},
            {"nested 60,000 deep", Reply::withBody(nested.readAll(), "text/xml")},
        };
        // Each of the six answers is added once for the salt path and once for the login path,
        // giving twelve rows named path: answer.
        for (const char *path : {FakeWebshare::kSalt, FakeWebshare::kLogin}) {
            for (const auto &[name, reply] : answers)
                QTest::addRow("%s: %s", path, name) << QByteArray(path) << reply;
        }
    }
    void nonWebshareAnswersAreServiceFailures() {
        QFETCH(QByteArray, path);
        QFETCH(Reply, reply);
        m_webshare->script(path, reply);
        // QByteArray compares against the const char* path by content.
        const bool salt = path == FakeWebshare::kSalt;
        // Both results are mapped to bool so the two different model publishers fit a single
        // Recorder<bool>.
        Recorder<bool> recorder(
            salt ? m_api.getSalt(QStringLiteral("jana")).map([](const WSSaltModel &) { return true; })
                 : m_api.login({}).map([](const WSLoginModel &) { return true; }));
        QVERIFY(recorder.wait(kPatienceMs));
        QVERIFY(recorder.values().isEmpty());
        QVERIFY(recorder.error());
        const auto *http = recorder.error()->as<platform::HttpError>();
        QVERIFY2(http, qPrintable(recorder.error()->description()));
        QCOMPARE(http->kind, platform::HttpError::Kind::statusCode);
        // The original status is kept even when it was 200, as for the proxy page, the plain text
        // and the empty body.
        QCOMPARE(http->response->statusCode, reply.status);
        // Unlike a transport failure, a status-code failure is not retried.
        QCOMPARE(m_service.requestCount(), 1);
    }

    // A transport failure is sent once more; the second failure reaches the caller unchanged.
    void transportFailureIsRetriedOnce_data() {
        QTest::addColumn<int>("drops");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("first send fails") << 1 << true;
        QTest::newRow("both sends fail") << 2 << false;
    }
    void transportFailureIsRetriedOnce() {
        QFETCH(int, drops);
        QFETCH(bool, succeeds);
        m_webshare->script(FakeWebshare::kSalt, FakeWebshare::xmlReply({{"status", "OK"}, {"salt", "s"}}));
        // The fake drops its next drops requests. With 1, the second send succeeds; with 2, both
        // fail. Both rows must show exactly two hits, which rules out a third attempt.
        m_service.dropRequests(drops);
        Recorder recorder(m_api.getSalt(QStringLiteral("jana")));
        // Waits longer than kPatienceMs, because two sends must finish, each possibly ending in a
        // dropped connection.
        QVERIFY(recorder.wait(20000));
        QCOMPARE(m_service.hits(FakeWebshare::kSalt), 2);
        if (succeeds) {
            QCOMPARE(recorder.values().size(), 1);
        } else {
            QVERIFY(recorder.error());
            const auto *http = recorder.error()->as<platform::HttpError>();
            QVERIFY(http);
            // The second transport failure surfaces as the underlying kind, not converted to a
            // status-code failure.
            QCOMPARE(http->kind, platform::HttpError::Kind::underlying);
        }
        // Stops the fake from dropping requests so that later tests reach it normally.
        m_service.dropRequests(0);
    }

    // Unset, or plain http to another machine (the credential would go out in clear): nothing is sent,
    // and the error names the setting to fix. The fake itself is plain http on loopback, and is reached.
    void unusableHostSendsNothing_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("named");
        // An unset host has no setting text to name, so this row expects no particular text.
        QTest::newRow("unset") << QString() << QString();
        QTest::newRow("http elsewhere") << "http://example.org"
                                        << "services/webshare is http://example.org";
    }
    void unusableHostSendsNothing() {
        QFETCH(QString, host);
        QFETCH(QString, named);
        platform::Config::setForTesting(QStringLiteral("services/webshare"), host);
        Recorder recorder(m_api.getSalt(QStringLiteral("jana")));
        QVERIFY(recorder.wait(kPatienceMs));
        // Restored before any assertion, so a failing check cannot leave the unusable host in
        // place for later tests.
        platform::Config::setForTesting(QStringLiteral("services/webshare"), m_service.baseUrl().toString());
        QVERIFY(recorder.error());
        QVERIFY(recorder.error()->is<platform::HttpError>());
        // The refusal happens while mapping the request, before any connection is made, so the
        // requests received stay at zero.
        QCOMPARE(recorder.error()->as<platform::HttpError>()->kind, platform::HttpError::Kind::requestMapping);
        QVERIFY2(recorder.error()->description().contains(named), qPrintable(recorder.error()->description()));
        QCOMPARE(m_service.requestCount(), 0);
    }

    // catchCommonErrors turns only a status-code failure with 401 into notLoggedIn; a 500 passes
    // unmapped. An underlying failure carrying a 401 response is not mapped either, so the kind
    // matters, not the response. objectMapping and parameterEncoding become common errors whose
    // text ends with the decoder's message.
    void commonErrorsMapping() {
        platform::Response unauthorized;
        unauthorized.statusCode = 401;
        platform::Response serverError;
        serverError.statusCode = 500;
        const platform::Error decoder = platform::GenericError{QStringLiteral("bad byte")};

        const auto mapped = [](const platform::HttpError &e) -> std::optional<CommonErrors> {
            const platform::Error error = catchCommonErrors(e);
            return error.is<CommonErrors>() ? std::optional(*error.as<CommonErrors>()) : std::nullopt;
        };
        // Dereferences directly because this case must map; an empty optional here would be
        // undefined behaviour rather than a clean test failure.
        QCOMPARE(*mapped(platform::HttpError::statusCode(unauthorized)), CommonErrors::notLoggedIn());
        QVERIFY(!mapped(platform::HttpError::statusCode(serverError)));
        QVERIFY(!mapped(platform::HttpError::underlying(decoder, unauthorized)));
        QCOMPARE(mapped(platform::HttpError::objectMapping(decoder, serverError))->description(),
                 QStringLiteral("Parsing of the received data failed. Please contact the admin. Message: bad byte"));
        QCOMPARE(mapped(platform::HttpError::parameterEncoding(decoder))->description(),
                 QStringLiteral("The admin setups wrong parameters for reqeust on server. Please contact the admin. "
                                "Message: bad byte"));
        QCOMPARE(CommonErrors::notLoggedIn().description(),
                 QStringLiteral("You should log in if you want play something."));
        // A service error case with no text of its own falls back to this generic description.
        QCOMPARE(platform::Error(WSServiceError::didNotreceivedSaltInformation).description(),
                 QStringLiteral("The operation couldn’t be completed. (WSKit.WSAPIService.WSServiceError error 4.)"));
    }

    // Should anyone add the network logger to these requests, it still never prints the token or the
    // password hash.
    void networkLoggerHidesCredentials() {
        QStringList lines;
        // The logger is built with a sink that collects its lines, so the test can read exactly
        // what it would have printed.
        platform::NetworkLoggerPlugin logger({platform::NetworkLoggerPlugin::LogOption::RequestMethod,
                                              platform::NetworkLoggerPlugin::LogOption::RequestHeaders,
                                              platform::NetworkLoggerPlugin::LogOption::RequestBody},
                                             [&lines](const QString &line) { lines << line; });
        // The request targets are built directly and never sent; only the logger's view of them is
        // examined.
        const WSRequest login = WSRequest::login({{QStringLiteral("username_or_email"), QStringLiteral("jana")},
                                                  {QStringLiteral("password"), QStringLiteral("c0ffee4711hash")},
                                                  {QStringLiteral("keep_logged_in"), 1}});
        const WSRequest file = WSRequest::getFile(
            {{QStringLiteral("wst"), QStringLiteral("tok3n4711")}, {QStringLiteral("ident"), QStringLiteral("abc")}});
        for (const WSRequest *target : {&login, &file}) {
            const auto request = platform::makeRequest(*target);
            QVERIFY(request.ok());
            // willSend is called by hand, as the network stack would call it just before sending.
            logger.willSend(request.value(), *target);
        }
        const QString all = lines.join(QLatin1Char('\n'));
        // The user name must appear, which proves the body was logged, so the absence checks below
        // mean something.
        QVERIFY(all.contains(QStringLiteral("jana")));
        QVERIFY(!all.contains(QStringLiteral("c0ffee4711hash")));
        QVERIFY(!all.contains(QStringLiteral("tok3n4711")));
        // The Authorization header value is kept out of the log as well.
        QVERIFY(!all.contains(QStringLiteral("d2Vic2hhcmUtYXBwOnRlc3Q=")));
    }
};

// Generates a main that runs the tests under a non-GUI application object, which provides the
// event loop the network requests and Recorder waits need.
QTEST_GUILESS_MAIN(TestWSAPIService)
#include "tst_wsapiservice.moc"
