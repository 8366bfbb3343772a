// The network logger prints requests and outcomes but never a secret.

#include "platform/HttpProvider.h"
#include "platform/NetworkLoggerPlugin.h"
#include "platform/testing/Recorder.h"
#include "tests/fakes/FakeService.h"
#include "tests/platform/HttpTestTarget.h"
#include "tests/tools/Patience.h"

#include <QTest>

#include <mutex>

using namespace platform;
using platform::testing::Recorder;
using tavio::test::kPatienceMs;

// Registers the enum types with Qt's meta-type system so that QFETCH can carry them as data
// columns.
Q_DECLARE_METATYPE(platform::HttpMethod)
Q_DECLARE_METATYPE(platform::ParameterEncoding)

namespace {

// Collects the lines the logger hands to its output function; the mutex guards lines between the
// appends in the logger's callback and the read in text().
struct Capture {
    std::mutex mutex;
    QStringList lines;
    // Joins every line with newlines under the lock, so one substring search covers the whole
    // output.
    QString text() {
        std::lock_guard lock(mutex);
        return lines.join(QLatin1Char('\n'));
    }
};

} // namespace

class TestNetworkLogger : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void redactsSecrets_data();
    void redactsSecrets();
    void defaultOptionsPrintMethodAndHeadersOnly();
    void namesThatMarkSecrets_data();
    void namesThatMarkSecrets();
};

void TestNetworkLogger::redactsSecrets_data() {
    QTest::addColumn<HttpMethod>("method");
    QTest::addColumn<ParameterEncoding>("encoding");
    QTest::addColumn<Parameters>("parameters");
    QTest::addColumn<HttpHeaders>("headers");
    // Text that must appear in the output, showing that names and values which are not secret are
    // printed as they are.
    QTest::addColumn<QStringList>("kept");
    // A GET with ByMethod encoding: access_token must be hidden, while the page parameter and the
    // X-Uuid header stay visible.
    QTest::newRow("catalogue query") << HttpMethod::Get << ParameterEncoding::ByMethod
                                     << Parameters{{"access_token", "S3CR3T-cat"}, {"page", 2}}
                                     << HttpHeaders{{"X-Uuid", "DEVICE-1"}}
                                     << QStringList{"page=2", "X-Uuid: DEVICE-1"};
    // A POST form where wst, password and the Authorization header are all hidden; only ident=abc
    // is listed as kept.
    QTest::newRow("webshare form") << HttpMethod::Post << ParameterEncoding::ByMethod
                                   << Parameters{{"wst", "S3CR3T-wst"}, {"password", "S3CR3T-hash"}, {"ident", "abc"}}
                                   << HttpHeaders{{"Authorization", "Basic S3CR3T-app"}} << QStringList{"ident=abc"};
    // With JSON encoding the kept text is the encoded pair "username":"viewer", so the body is
    // expected in its JSON form, with password and Api-Key hidden.
    QTest::newRow("subtitles JSON") << HttpMethod::Post << ParameterEncoding::JsonBody
                                    << Parameters{{"username", "viewer"}, {"password", "S3CR3T-pw"}}
                                    << HttpHeaders{{"Api-Key", "S3CR3T-key"}, {"Content-Type", "application/json"}}
                                    << QStringList{"\"username\":\"viewer\"", "Content-Type: application/json"};
    // There are no parameters, and the only secret is a header; the kept line gives the exact form
    // a hidden header takes.
    QTest::newRow("release check") << HttpMethod::Get << ParameterEncoding::Query << Parameters{}
                                   << HttpHeaders{{"PRIVATE-TOKEN", "S3CR3T-gl"}}
                                   << QStringList{"PRIVATE-TOKEN: <redacted>"};
    QTest::newRow("artwork key") << HttpMethod::Get << ParameterEncoding::Query
                                 << Parameters{{"api_key", "S3CR3T-fa"}, {"date", 1234}} << HttpHeaders{}
                                 << QStringList{"date=1234"};
}

// Through a real request, with every option on: the secrets reach the server but not the output.
void TestNetworkLogger::redactsSecrets() {
    QFETCH(HttpMethod, method);
    QFETCH(ParameterEncoding, encoding);
    QFETCH(Parameters, parameters);
    QFETCH(HttpHeaders, headers);
    QFETCH(QStringList, kept);

    // The fake server's reply also carries a secret, so the check that no S3CR3T appears in the
    // output covers the response as well.
    fakes::FakeService service;
    QVERIFY(service.listen());
    service.route("/x", fakes::Reply::withBody("{\"token\":\"S3CR3T-answer\"}"));
    auto capture = std::make_shared<Capture>();
    // Method, headers and body are all logged, so every part of the request that can hold a secret
    // reaches the logger; each line is appended under the Capture mutex.
    auto logger = std::make_shared<NetworkLoggerPlugin>(NetworkLoggerPlugin::LogOption::RequestMethod |
                                                            NetworkLoggerPlugin::LogOption::RequestHeaders |
                                                            NetworkLoggerPlugin::LogOption::RequestBody,
                                                        [capture](const QString &line) {
                                                            std::lock_guard lock(capture->mutex);
                                                            capture->lines.append(line);
                                                        });
    TestTarget target(service.baseUrl(), QStringLiteral("/x"));
    target.with(method, Task::withParameters(parameters, encoding));
    target.fields = headers;
    Recorder<Response> recorder(HttpProvider<TestTarget>({logger}).requestPublisher(target));
    QVERIFY(recorder.wait(kPatienceMs));
    QVERIFY(recorder.finished());

    const QString output = capture->text();
    const fakes::RecordedRequest sent = service.lastRequest();
    // Proves that a secret really went out in the target, the body or a header, so the redaction
    // check below cannot pass just because nothing secret was sent.
    QVERIFY(sent.target.contains("S3CR3T") || sent.body.contains("S3CR3T") ||
            std::any_of(sent.headers.begin(), sent.headers.end(),
                        [](const auto &h) { return h.second.contains("S3CR3T"); }));
    QVERIFY2(!output.contains(QStringLiteral("S3CR3T")), qPrintable(output));
    QVERIFY(output.contains(QStringLiteral("<redacted>")));
    for (const QString &text : kept)
        QVERIFY2(output.contains(text), qPrintable(output));
    // For Post this is the same "HTTP Request Method: POST" line that the next test expects.
    QVERIFY(output.contains(QStringLiteral("HTTP Request Method: ") + QString::fromLatin1(httpMethodName(method))));
    QVERIFY(output.contains(QStringLiteral("Response: 200 ")));
}

void TestNetworkLogger::defaultOptionsPrintMethodAndHeadersOnly() {
    auto capture = std::make_shared<Capture>();
    // RequestBody is not among the options, so the body and its password must not be printed at
    // all; this callback appends without the lock because willSend is called directly on this
    // thread.
    NetworkLoggerPlugin defaults(NetworkLoggerPlugin::LogOptions{NetworkLoggerPlugin::LogOption::RequestMethod,
                                                                 NetworkLoggerPlugin::LogOption::RequestHeaders},
                                 [capture](const QString &line) { capture->lines.append(line); });
    HttpRequest request;
    request.method = HttpMethod::Post;
    // The expected Request line shows this URL printed without its user info and fragment, keeping
    // the path and the query.
    request.url = QUrl("https://u:pw@h.example/api/login/?a=1#frag");
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = "username_or_email=me&password=S3CR3T";
    TestTarget target;
    // A logger built with no arguments writes to the console; nothing is captured from it, only
    // that the call returns.
    NetworkLoggerPlugin().willSend(request, target); // the console default must not crash
    defaults.willSend(request, target);
    // Exactly three lines, in order: URL, method, headers, with no body line.
    QCOMPARE(capture->lines, QStringList({"Request: https://h.example/api/login/?a=1", "HTTP Request Method: POST",
                                          "Request Headers: [Content-Type: application/x-www-form-urlencoded]"}));
}

// Secret names in mixed case and with both - and _ separators, and names that must not count as
// secret; each name is its own row tag.
void TestNetworkLogger::namesThatMarkSecrets_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("secret");
    for (const char *name : {"Authorization", "api-key", "Api-Key", "PRIVATE-TOKEN", "access_token", "wst", "api_key",
                             "password", "passHash", "token", "refresh_token", "client_secret", "Cookie"})
        QTest::newRow(name) << QByteArray(name) << true;
    for (const char *name : {"X-Uuid", "User-Agent", "ident", "page", "username_or_email", "device_uuid",
                             "keep_logged_in", "Content-Type", "languages"})
        QTest::newRow(name) << QByteArray(name) << false;
}

void TestNetworkLogger::namesThatMarkSecrets() {
    QFETCH(QByteArray, name);
    QFETCH(bool, secret);
    // isSecretName is static and judges the bare name alone, with no value.
    QCOMPARE(NetworkLoggerPlugin::isSecretName(name), secret);
}

// QTEST_GUILESS_MAIN builds a QCoreApplication, whose event loop drives the fake server and the
// request.
QTEST_GUILESS_MAIN(TestNetworkLogger)
#include "tst_networklogger.moc"
