// How a request target becomes a request: the path joined to the base URL, the parameters encoded
// and placed, and what cannot be encoded.

#include "platform/HttpEncoding.h"
#include "platform/HttpError.h"
#include "tests/platform/HttpTestTarget.h"

#include <QDateTime>
#include <QTest>

#include <cmath>

using namespace platform;

// These declarations let the two enums be table columns for addColumn and QFETCH.
Q_DECLARE_METATYPE(platform::HttpMethod)
Q_DECLARE_METATYPE(platform::ParameterEncoding)

class TestHttpEncoding : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void joinsPathToBase_data();
    void joinsPathToBase();
    void refusesWhatWouldChangeTheEndpoint_data();
    void refusesWhatWouldChangeTheEndpoint();
    void pathSegmentEscapesEverythingReserved();
    void encodesQuery_data();
    void encodesQuery();
    void refusesValuesItCannotEncode_data();
    void refusesValuesItCannotEncode();
    void placesParameters_data();
    void placesParameters();
    void keepsTargetHeaders();
    void refusesHeaderWithLineBreak();
    void credentialsGoOnlyOverHttpsOrToThisMachine_data();
    void credentialsGoOnlyOverHttpsOrToThisMachine();
};

void TestHttpEncoding::joinsPathToBase_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("url");
    QTest::newRow("leading slash") << "https://h.example/api"
                                   << "/media/abc" << QByteArray("https://h.example/api/media/abc");
    QTest::newRow("no leading slash") << "https://h.example/api"
                                      << "media/tv/2024-05-01T00:00:00.000Z/program"
                                      << QByteArray("https://h.example/api/media/tv/2024-05-01T00:00:00.000Z/program");
    QTest::newRow("empty path keeps base") << "https://h.example/api"
                                           << "" << QByteArray("https://h.example/api");
    QTest::newRow("both slashes, trailing kept") << "https://h.example/api/"
                                                 << "/salt/" << QByteArray("https://h.example/api/salt/");
    QTest::newRow("base with trailing slash")
        << "https://g.example/api/v4/"
        << "projects/42/releases" << QByteArray("https://g.example/api/v4/projects/42/releases");
    QTest::newRow("root base") << "https://f.example/"
                               << "MEDIA/ATV_Mirel/files/devices.php"
                               << QByteArray("https://f.example/MEDIA/ATV_Mirel/files/devices.php");
    QTest::newRow("base without path") << "https://f.example"
                                       << "/x" << QByteArray("https://f.example/x");
    QTest::newRow("port kept") << "http://127.0.0.1:8080/api"
                               << "/a" << QByteArray("http://127.0.0.1:8080/api/a");
    QTest::newRow("escaped segment stays escaped")
        << "https://h.example/api"
        << "/media/a%2Fb%2C" << QByteArray("https://h.example/api/media/a%2Fb%2C");
    QTest::newRow("query mark cannot start a query")
        << "https://h.example/api"
        << "/media/a?b#c d" << QByteArray("https://h.example/api/media/a%3Fb%23c%20d");
    QTest::newRow("base query kept") << "https://h.example/api?k=v"
                                     << "/x" << QByteArray("https://h.example/api/x?k=v");
}

void TestHttpEncoding::joinsPathToBase() {
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QByteArray, url);
    // joinPath returns a result with ok(), value() and error(). The error description is printed
    // only when it fails. toEncoded compares the fully encoded bytes.
    const auto joined = joinPath(QUrl(base), path);
    QVERIFY2(joined.ok(), qPrintable(joined.ok() ? QString() : joined.error().description()));
    QCOMPARE(joined.value().toEncoded(), url);
}

// Only http and https with a host are accepted. A "." or ".." segment is refused whether it is raw
// or passed through pathSegment, because pathSegment leaves dots unescaped and such a segment
// would move the path off the base.
void TestHttpEncoding::refusesWhatWouldChangeTheEndpoint_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::newRow("ftp") << "ftp://h.example/api"
                         << "/x";
    QTest::newRow("file") << "file:///etc"
                          << "/passwd";
    QTest::newRow("no scheme") << "h.example/api"
                               << "/x";
    QTest::newRow("no host") << "https:///api"
                             << "/x";
    QTest::newRow("dot-dot segment") << "https://h.example/api"
                                     << "/media/" + pathSegment("..") + "/x";
    QTest::newRow("dot segment") << "https://h.example/api"
                                 << "/media/" + pathSegment(".");
    QTest::newRow("raw dot-dot") << "https://h.example/api"
                                 << "/media/../../admin";
}

// Every refusal is an HttpError of kind requestMapping.
void TestHttpEncoding::refusesWhatWouldChangeTheEndpoint() {
    QFETCH(QString, base);
    QFETCH(QString, path);
    const auto joined = joinPath(QUrl(base), path);
    QVERIFY(!joined.ok());
    QVERIFY(joined.error().is<HttpError>());
    QCOMPARE(joined.error().as<HttpError>()->kind, HttpError::Kind::requestMapping);
}

// Everything except letters, digits and - . _ ~ is escaped, '%' included, so earlier escapes do
// not survive as escapes. Non-ASCII text becomes its UTF-8 bytes: Č (U+010C) becomes %C4%8C. In
// the last check every slash in the segment becomes %2F, so "x/../../y" stays one segment,
// contains no dot-dot segment, and the join is accepted.
void TestHttpEncoding::pathSegmentEscapesEverythingReserved() {
    QCOMPARE(pathSegment(QStringLiteral("a/b?c#d e,f+g&h=i%j;k")),
             QStringLiteral("a%2Fb%3Fc%23d%20e%2Cf%2Bg%26h%3Di%25j%3Bk"));
    QCOMPARE(pathSegment(QStringLiteral("tt0000001-._~")), QStringLiteral("tt0000001-._~"));
    QCOMPARE(pathSegment(QStringLiteral("Čapek")), QStringLiteral("%C4%8Capek"));
    const auto joined = joinPath(QUrl("https://h.example/api"), "/media/" + pathSegment("x/../../y?z"));
    QVERIFY(joined.ok());
    QCOMPARE(joined.value().path(QUrl::FullyEncoded), QStringLiteral("/api/media/x%2F..%2F..%2Fy%3Fz"));
}

// Keys come out in ascending order whatever order they were given in. A list repeats its key once
// per element, in order and keeping duplicates, and an empty list writes no pair at all. Booleans
// become 1 and 0. 9007199254740993 is 2^53+1, which no double can hold, so the exact digits show
// that integers are not passed through floating point. A space becomes %20 rather than '+', '*' is
// escaped, and keys are escaped like values.
void TestHttpEncoding::encodesQuery_data() {
    QTest::addColumn<Parameters>("parameters");
    QTest::addColumn<QByteArray>("query");
    QTest::newRow("nothing") << Parameters{} << QByteArray();
    QTest::newRow("ascending keys") << Parameters{{"page", 1}, {"access_token", "t"}, {"order", "desc"}}
                                    << QByteArray("access_token=t&order=desc&page=1");
    QTest::newRow("list repeats key") << Parameters{{"id", QStringList{"A", "B", "A"}}} << QByteArray("id=A&id=B&id=A");
    QTest::newRow("variant list") << Parameters{{"lang", QVariantList{"cs", "sk"}}} << QByteArray("lang=cs&lang=sk");
    QTest::newRow("empty list writes nothing") << Parameters{{"value", QStringList{}}, {"x", "1"}} << QByteArray("x=1");
    QTest::newRow("list of one empty text") << Parameters{{"value", QStringList{""}}} << QByteArray("value=");
    QTest::newRow("empty text") << Parameters{{"value", ""}} << QByteArray("value=");
    QTest::newRow("flags") << Parameters{{"on", true}, {"off", false}} << QByteArray("off=0&on=1");
    QTest::newRow("integers") << Parameters{{"limit", qint64(9007199254740993)}, {"n", -5}}
                              << QByteArray("limit=9007199254740993&n=-5");
    QTest::newRow("double") << Parameters{{"d", 1.5}} << QByteArray("d=1.5");
    QTest::newRow("reserved characters") << Parameters{{"q", "a+b&c=d#e/f,g h*!'()"}}
                                         << QByteArray("q=a%2Bb%26c%3Dd%23e%2Ff%2Cg%20h%2A%21%27%28%29");
    QTest::newRow("unreserved stay") << Parameters{{"q", "Az09-._~"}} << QByteArray("q=Az09-._~");
    QTest::newRow("asterisk type") << Parameters{{"type", "*"}} << QByteArray("type=%2A");
    QTest::newRow("percent and unicode") << Parameters{{"q", "100% Příliš"}}
                                         << QByteArray("q=100%25%20P%C5%99%C3%ADli%C5%A1");
    QTest::newRow("keys escaped too") << Parameters{{"a b&c", "1"}} << QByteArray("a%20b%26c=1");
    QTest::newRow("comma-joined languages") << Parameters{{"imdb_id", "0111161"}, {"languages", "cs,sk,en"}}
                                            << QByteArray("imdb_id=0111161&languages=cs%2Csk%2Cen");
}

void TestHttpEncoding::encodesQuery() {
    QFETCH(Parameters, parameters);
    QFETCH(QByteArray, query);
    // The encoded bytes carry no leading '?'.
    const auto encoded = encodeQuery(parameters);
    QVERIFY(encoded.ok());
    QCOMPARE(encoded.value(), query);
}

// jsonToo says whether encodeJsonObject refuses the value as well. Dates, bytes and NaN fail in
// both encoders, while a map, a nested list and a null fail only in the query.
void TestHttpEncoding::refusesValuesItCannotEncode_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("jsonToo");
    QTest::newRow("map") << QVariant(QVariantMap{{"a", 1}}) << false;
    QTest::newRow("date") << QVariant(QDateTime::fromSecsSinceEpoch(0)) << true;
    QTest::newRow("bytes") << QVariant(QByteArray("x")) << true;
    QTest::newRow("not a number") << QVariant(std::nan("")) << true;
    QTest::newRow("list in a list") << QVariant(QVariantList{QVariantList{"a"}}) << false;
    QTest::newRow("null") << QVariant() << false;
}

// A value of the wrong kind (a stored token that is a date, say) is a parameter-encoding failure
// naming the key, never a silently wrong request.
void TestHttpEncoding::refusesValuesItCannotEncode() {
    QFETCH(QVariant, value);
    QFETCH(bool, jsonToo);
    // "page" encodes fine, so the error has to name the one bad key, access_token.
    const auto encoded = encodeQuery({{"access_token", value}, {"page", 1}});
    QVERIFY(!encoded.ok());
    const auto *error = encoded.error().as<ParameterEncodingError>();
    QVERIFY(error);
    QCOMPARE(error->key, QStringLiteral("access_token"));
    QVERIFY(encoded.error().description().startsWith(QStringLiteral("Parameter \"access_token\" cannot be encoded: ")));
    QCOMPARE(!encodeJsonObject({{"access_token", value}}).ok(), jsonToo);

    // Through makeRequest the same failure comes back as an HttpError of kind parameterEncoding.
    // That error holds the ParameterEncodingError, and its description is that error's description
    // behind a fixed prefix.
    TestTarget target(QUrl("https://h.example/api"), "/x");
    target.work = Task::withParameters({{"access_token", value}}, ParameterEncoding::ByMethod);
    const auto request = makeRequest(target);
    QVERIFY(!request.ok());
    const auto *httpError = request.error().as<HttpError>();
    QVERIFY(httpError);
    QCOMPARE(httpError->kind, HttpError::Kind::parameterEncoding);
    QVERIFY(httpError->error && httpError->error->is<ParameterEncodingError>());
    QCOMPARE(request.error().description(),
             QStringLiteral("Failed to encode the request's parameters: ") + error->description());
}

// With ByMethod, GET, HEAD and DELETE put the parameters in the query, while POST and PUT send a
// form body with the form content type. Query and FormBody override the method. JsonBody keeps
// true as a JSON boolean where the form writes f=1. Keys are sorted a, b, f, and the comma in
// "x,y" is escaped to %2C in the query and the form body alike.
void TestHttpEncoding::placesParameters_data() {
    QTest::addColumn<HttpMethod>("method");
    QTest::addColumn<ParameterEncoding>("encoding");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    const QByteArray form = "a=1&b=x%2Cy&f=1";
    const QByteArray formType = "application/x-www-form-urlencoded; charset=utf-8";
    QTest::newRow("GET by method: query")
        << HttpMethod::Get << ParameterEncoding::ByMethod << form << QByteArray() << QByteArray();
    QTest::newRow("HEAD by method: query")
        << HttpMethod::Head << ParameterEncoding::ByMethod << form << QByteArray() << QByteArray();
    QTest::newRow("DELETE by method: query")
        << HttpMethod::Delete << ParameterEncoding::ByMethod << form << QByteArray() << QByteArray();
    QTest::newRow("POST by method: form body")
        << HttpMethod::Post << ParameterEncoding::ByMethod << QByteArray() << form << formType;
    QTest::newRow("PUT by method: form body")
        << HttpMethod::Put << ParameterEncoding::ByMethod << QByteArray() << form << formType;
    QTest::newRow("POST query string: body empty")
        << HttpMethod::Post << ParameterEncoding::Query << form << QByteArray() << QByteArray();
    QTest::newRow("GET form body") << HttpMethod::Get << ParameterEncoding::FormBody << QByteArray() << form
                                   << formType;
    QTest::newRow("POST JSON") << HttpMethod::Post << ParameterEncoding::JsonBody << QByteArray()
                               << QByteArray(R"({"a":"1","b":"x,y","f":true})") << QByteArray("application/json");
}

void TestHttpEncoding::placesParameters() {
    QFETCH(HttpMethod, method);
    QFETCH(ParameterEncoding, encoding);
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    TestTarget target(QUrl("https://h.example/api"), "/p");
    // The parameters are given as b, a, f; the expected form shows that they are sorted.
    target.with(method, Task::withParameters({{"b", "x,y"}, {"a", "1"}, {"f", true}}, encoding));
    const auto request = makeRequest(target);
    QVERIFY(request.ok());
    QCOMPARE(request.value().method, method);
    QCOMPARE(request.value().url.path(), QStringLiteral("/api/p"));
    QCOMPARE(request.value().url.query(QUrl::FullyEncoded).toUtf8(), query);
    // With no parameters in the query, hasQuery is false, so the URL gets no bare trailing '?'.
    QCOMPARE(request.value().url.hasQuery(), !query.isEmpty());
    QCOMPARE(request.value().body, body);
    QCOMPARE(request.value().header("Content-Type"), contentType);
}

// A target's own Content-Type wins (the subtitle search is a GET that says application/json), and a
// query already in the base URL is kept in front of the parameters.
void TestHttpEncoding::keepsTargetHeaders() {
    TestTarget target(QUrl("https://h.example/api/v1?k=v"), "/subtitles");
    target.fields = {{"Content-Type", "application/json"}, {"Api-Key", "K"}, {"Authorization", "tok"}};
    target.with(HttpMethod::Post, Task::withParameters({{"x", "1"}}, ParameterEncoding::JsonBody));
    auto request = makeRequest(target);
    QVERIFY(request.ok());
    // The headers equal the target's fields exactly, so makeRequest adds no Content-Type of its
    // own when the target already sets one.
    QCOMPARE(request.value().headers, target.fields);

    target.with(HttpMethod::Get, Task::withParameters({{"imdb_id", "1"}}, ParameterEncoding::Query));
    request = makeRequest(target);
    QVERIFY(request.ok());
    // The base query k=v comes before the parameters, joined with '&'.
    QCOMPARE(request.value().url.toEncoded(), QByteArray("https://h.example/api/v1/subtitles?k=v&imdb_id=1"));
    QCOMPARE(request.value().headers, target.fields);

    // A plain task has no parameters: only the base query stays, and the body is empty.
    target.work = Task::plain();
    request = makeRequest(target);
    QVERIFY(request.ok());
    QCOMPARE(request.value().url.query(), QStringLiteral("k=v"));
    QVERIFY(request.value().body.isEmpty());
}

// A CR LF inside a header value would start a second header line. The request is refused as
// requestMapping, and the message names the header but not its value.
void TestHttpEncoding::refusesHeaderWithLineBreak() {
    TestTarget target(QUrl("https://h.example/api"), "/download/");
    target.fields = {{"Authorization", "tok\r\nX-Injected: 1"}};
    const auto request = makeRequest(target);
    QVERIFY(!request.ok());
    QCOMPARE(request.error().as<HttpError>()->kind, HttpError::Kind::requestMapping);
    QCOMPARE(request.error().description(),
             QStringLiteral("Failed to build the request: the header \"Authorization\" is not a valid header line"));
}

void TestHttpEncoding::credentialsGoOnlyOverHttpsOrToThisMachine_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("credentials");
    QTest::addColumn<QString>("refusal"); // empty: the request is built
    const QString refused = QStringLiteral(
        "Failed to build the request: services/test is %1, but this request carries credentials, which go only "
        "over https or to this machine; set services/test to an https:// URL");
    QTest::newRow("http elsewhere") << "http://example.org/api" << true << refused.arg("http://example.org");
    QTest::newRow("http elsewhere, port and user")
        << "http://u:p@example.org:8080/api?x=1" << true << refused.arg("http://example.org:8080");
    QTest::newRow("loopback look-alike") << "http://127.0.0.1.example.org/api" << true
                                         << refused.arg("http://127.0.0.1.example.org");
    QTest::newRow("http 127.0.0.1 with port") << "http://127.0.0.1:40123/api" << true << "";
    QTest::newRow("http 127.8.9.10") << "http://127.8.9.10/api" << true << "";
    QTest::newRow("http [::1]") << "http://[::1]:40123/api" << true << "";
    QTest::newRow("http localhost") << "http://LocalHost:40123/api" << true << "";
    QTest::newRow("https elsewhere") << "https://example.org/api" << true << "";
    QTest::newRow("HTTPS elsewhere") << "HTTPS://example.org/api" << true << "";
    QTest::newRow("http elsewhere without credentials") << "http://example.org/api" << false << "";
}

void TestHttpEncoding::credentialsGoOnlyOverHttpsOrToThisMachine() {
    QFETCH(QString, base);
    QFETCH(bool, credentials);
    QFETCH(QString, refusal);
    TestTarget target(QUrl(base), "/login/");
    target.credentials = credentials;
    // The setting is the configuration key that the refusal message names and tells the user to
    // change.
    target.setting = QStringLiteral("services/test");
    target.with(HttpMethod::Post, Task::withParameters({{"wst", "secret-token"}}, ParameterEncoding::FormBody));
    const auto request = makeRequest(target);
    if (refusal.isEmpty()) {
        QVERIFY2(request.ok(), qPrintable(request.ok() ? QString() : request.error().description()));
        // Once the scheme check passes, the credential travels as an ordinary form body.
        QCOMPARE(request.value().body, QByteArray("wst=secret-token"));
        return;
    }
    QVERIFY(!request.ok());
    QCOMPARE(request.error().as<HttpError>()->kind, HttpError::Kind::requestMapping);
    QCOMPARE(request.error().description(), refusal);
}

QTEST_GUILESS_MAIN(TestHttpEncoding)
#include "tst_httpencoding.moc"
