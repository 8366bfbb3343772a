// The catalogue's requests as they reach the fake catalogue: path, method, query, headers and body of
// every case, the token and headers read afresh per request, and outside text kept inside its segment.
#include "CatalogueTestEnv.h"

#include "MirelKit/Vx2Provider.h"
#include "MirelKit/Vx2Request.h"

#include "platform/HttpError.h"

#include <QTest>

#include <functional>

using namespace MirelKit;
using namespace catalogue_test;
using fakes::FakeCatalogue;
using platform::HttpError;

using MakeRequest = std::function<Vx2Request()>;
// Lets a request factory travel through a QTest data column. Each row stores a factory, not a
// built request, so the request is built when its row runs rather than when the table is filled.
Q_DECLARE_METATYPE(MakeRequest)

namespace {

// The token item that every request carries under the default information list. The expected
// targets below put it first and list the remaining query keys alphabetically, matching the order
// the client sends them.
const QByteArray kWireToken = QByteArray("access_token=") + kTokenOnTheWire;

// Turns a C string constant into a QByteArray so it can be concatenated with the path literals
// below; adding two const char pointers would not compile.
QByteArray id(const char *value) {
    return QByteArray(value);
}

} // namespace

// Each test builds a Vx2Request, sends it through m_provider to the fake service in m_env, and
// then inspects the request as recorded on the wire or the error the recorder saw.
class TestVx2Request : public QObject {
    Q_OBJECT

    CatalogueTestEnv m_env;
    // The same provider instance is used before and after settings change inside one test, so
    // whatever it reads from settings must be read when a request is made for those tests to pass.
    Vx2Provider m_provider;

    // Sends one request through the client (without the kit's pipelines) and returns what arrived.
    fakes::RecordedRequest send(const Vx2Request &request) {
        // record() waits for the publisher to end, so the fake has already logged the request when
        // lastRequest() is read. The recorder is dropped because only the wire form matters to the
        // callers.
        record(m_provider.requestPublisher(request));
        return m_env.service.lastRequest();
    }

private slots:
    // If the fake cannot start, this QVERIFY fails initTestCase and none of the class's tests run.
    void initTestCase() { QVERIFY(m_env.start()); }
    // Tests below change the information list, the vendor identifier and the host setting without
    // restoring them. They rely on this reset before every test and row to start from the default
    // fixtures and a zero request count.
    void init() { m_env.reset(); }
    void cleanupTestCase() { CatalogueTestEnv::finish(); }

    // One row per request kind: its factory, the expected method, the exact target (path plus raw
    // query as it arrived) and the status the fake answers with.
    void everyCaseOnTheWire_data() {
        QTest::addColumn<MakeRequest>("make");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");

        QTest::newRow("getMedia") << MakeRequest([] { return Vx2Request::getMedia(FakeCatalogue::kPelisky); })
                                  << QByteArray("GET") << "/api/media/" + id(FakeCatalogue::kPelisky) + '?' + kWireToken
                                  << 200;
        // The colon inside the service id is percent-encoded (":" → %3A) because it sits inside a
        // path segment.
        QTest::newRow("getMediaFrom trakt_with_type")
            << MakeRequest([] { return Vx2Request::getMediaFrom(VxFilterService::traktWithType, "movie:48110"); })
            << QByteArray("GET") << "/api/media/service/trakt_with_type/movie%3A48110?" + kWireToken << 200;
        // Non-ASCII search text is sent as UTF-8 percent escapes (í → %C3%AD, š → %C5%A1), and the
        // "all" type becomes "*", encoded as %2A.
        QTest::newRow("filter: search for a Czech title")
            << MakeRequest([] { return Vx2Request::filter(VxFilterModel::allFillter("Pelíšky", 12, 1)); })
            << QByteArray("GET")
            << "/api/media/filter/search?" + kWireToken +
                   "&limit=12&order=desc&page=1&sort=score&type=%2A&value=Pel%C3%AD%C5%A1ky"
            << 200;
        // Two ids produce two "id=" items in the order given, with limit 2 from the last argument;
        // no sort item appears, matching the empty optional.
        QTest::newRow("filter: ids repeat their key")
            << MakeRequest([] {
                   return Vx2Request::filter(VxFilterModel::mirelIDsFilter(
                       {FakeCatalogue::kKolja, FakeCatalogue::kPelisky}, VxFilterType::movie, 1, std::nullopt, 2));
               })
            << QByteArray("GET")
            << "/api/media/filter/ids?" + kWireToken + "&id=" + id(FakeCatalogue::kKolja) +
                   "&id=" + id(FakeCatalogue::kPelisky) + "&limit=2&order=desc&page=1&type=movie"
            << 200;
        QTest::newRow("getStream") << MakeRequest([] { return Vx2Request::getStream(FakeCatalogue::kKolja); })
                                   << QByteArray("GET")
                                   << "/api/media/" + id(FakeCatalogue::kKolja) + "/streams?" + kWireToken << 200;
        // A model from azInit goes to the counting endpoint with sort=title and no limit item.
        QTest::newRow("azSearch with a count")
            << MakeRequest([] { return Vx2Request::azSearch(VxFilterModel::azInit(VxFilterType::movie, "P", 1, {})); })
            << QByteArray("GET")
            << "/api/media/filter/startsWithSimple/count/titles?" + kWireToken +
                   "&order=desc&page=1&sort=title&type=movie&value=P"
            << 200;
        // A plain search model passed to azSearch goes to the bare /api base with the filter's
        // query. The fake answers 404, so this row exercises the error branch of the test.
        QTest::newRow("azSearch without a count asks the base URL")
            << MakeRequest([] { return Vx2Request::azSearch(VxFilterModel::allFillter("x", 12, 1)); })
            << QByteArray("GET") << "/api?" + kWireToken + "&limit=12&order=desc&page=1&sort=score&type=%2A&value=x"
            << 404;
        // A 204 still counts as success here because only the first digit of the status is
        // checked.
        QTest::newRow("setAsPlayed: POST, token in the query")
            << MakeRequest([] { return Vx2Request::setAsPlayed(FakeCatalogue::kPelisky); }) << QByteArray("POST")
            << "/api/media/played/" + id(FakeCatalogue::kPelisky) + '?' + kWireToken << 204;
        QTest::newRow("tvProgram: path without a leading slash")
            << MakeRequest([] { return Vx2Request::tvProgram("ČT1", FakeCatalogue::kProgramDay, 2); })
            << QByteArray("GET")
            << "/api/media/tv/2024-03-01T00:00:00.000Z/program?" + kWireToken + "&page=2&station=%C4%8CT1" << 200;
    }
    // Checks each row's method, target, both identifying headers and empty body, then routes on
    // the status: 2xx must arrive as a value, anything else as an HttpError of kind statusCode
    // carrying the response.
    void everyCaseOnTheWire() {
        QFETCH(MakeRequest, make);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(int, status);

        const auto recorder = record(m_provider.requestPublisher(make()));
        // Exactly one request per row: no retry or extra call reaches the fake.
        QCOMPARE(m_env.service.requestCount(), 1);
        const fakes::RecordedRequest request = m_env.service.lastRequest();
        QCOMPARE(request.method, method);
        QCOMPARE(request.target, target);
        QCOMPARE(request.header("X-Uuid"), QByteArray(kUuid));
        QCOMPARE(request.header("User-Agent"), QByteArray(kUserAgent));
        // No row sends a body; POST rows must still announce a zero Content-Length.
        QVERIFY(request.body.isEmpty());
        if (method == "POST")
            QCOMPARE(request.header("Content-Length"), QByteArray("0"));
        // The answer's status: 2xx is a response, anything else the client's status-code error.
        if (status / 100 == 2) {
            QVERIFY(recorder->finished());
            // value(0) yields a default value when nothing arrived, so a missing value fails the
            // comparison instead of crashing.
            QCOMPARE(recorder->values().value(0).statusCode, status);
        } else {
            QVERIFY(recorder->error());
            // as<HttpError>() yields null for an error of another type, hence the QVERIFY before
            // it is dereferenced.
            const auto *error = recorder->error()->as<HttpError>();
            QVERIFY(error);
            QCOMPARE(error->kind, HttpError::Kind::statusCode);
            QCOMPARE(error->response->statusCode, status);
        }
    }

    // Without a token the plain requests carry no parameters at all; the filters keep theirs.
    void withoutTokenNoParameters() {
        // With an information list that holds no token, the plain requests lose their whole query,
        // not just the token item.
        platform::AppInfo::setPathForTesting(plist("catalogue-no-token.plist"));
        QCOMPARE(send(Vx2Request::tvProgram("ČT1", FakeCatalogue::kProgramDay, 2)).target,
                 QByteArray("/api/media/tv/2024-03-01T00:00:00.000Z/program"));
        QCOMPARE(send(Vx2Request::setAsPlayed(FakeCatalogue::kPelisky)).target,
                 "/api/media/played/" + id(FakeCatalogue::kPelisky));
        // The filter keeps its own items and only drops access_token.
        QCOMPARE(send(Vx2Request::filter(VxFilterModel::allFillter("x", 12, 1))).target,
                 QByteArray("/api/media/filter/search?limit=12&order=desc&page=1&sort=score&type=%2A&value=x"));
    }

    // Sends the same request value twice around a change of information list. The second query
    // holds only the new token, so the token is not captured when the request is built.
    void tokenIsReadForEveryRequest() {
        const Vx2Request request = Vx2Request::getMedia(FakeCatalogue::kKolja);
        QVERIFY(send(request).query().contains(kTokenOnTheWire));
        platform::AppInfo::setPathForTesting(plist("catalogue-other-token.plist"));
        QCOMPARE(send(request).query(), QByteArray("access_token=rotated-token"));
    }

    // Each row gives the information list to load, whether a vendor identifier is set, and whether
    // both headers are expected.
    void headersBothOrNeither_data() {
        QTest::addColumn<QString>("infoList");
        QTest::addColumn<bool>("hasUuid");
        QTest::addColumn<bool>("expected");
        QTest::newRow("both known") << plist("catalogue-info.plist") << true << true;
        QTest::newRow("no vendor identifier") << plist("catalogue-info.plist") << false << false;
        QTest::newRow("no token, both known") << plist("catalogue-no-token.plist") << true << true;
        QTest::newRow("no version string") << plist("catalogue-no-version.plist") << true << false;
        QTest::newRow("version not text") << plist("catalogue-version-not-text.plist") << true << false;
        QTest::newRow("no information list") << plist("missing.plist") << true << false;
    }
    // X-Uuid and User-Agent appear together or not at all. A missing vendor identifier also
    // removes User-Agent, and a missing or non-text version also removes X-Uuid, while a missing
    // token changes neither.
    void headersBothOrNeither() {
        QFETCH(QString, infoList);
        QFETCH(bool, hasUuid);
        QFETCH(bool, expected);
        platform::AppInfo::setPathForTesting(infoList);
        platform::Device::setIdentifierForVendorForTesting(hasUuid ? std::optional(QString::fromLatin1(kUuid))
                                                                   : std::nullopt);
        const fakes::RecordedRequest request = send(Vx2Request::getStream(FakeCatalogue::kPelisky));
        QCOMPARE(request.hasHeader("X-Uuid"), expected);
        // Only the prefix is tested here so that rows without the header compare false. The full
        // value is compared only when the headers are expected.
        QCOMPARE(request.header("User-Agent").startsWith("viv.adizavazavadavuv.izu_"), expected);
        if (expected)
            QCOMPARE(request.header("User-Agent"), QByteArray(kUserAgent));
    }

    // Ids, dates and search texts come from answers, the watch history or the viewer; none may change
    // which endpoint is asked.
    void outsideTextStaysInItsPlace_data() {
        QTest::addColumn<MakeRequest>("make");
        QTest::addColumn<QByteArray>("path");
        // A slash inside an id is encoded as %2F, so the id stays one path segment.
        QTest::newRow("id with slashes") << MakeRequest([] { return Vx2Request::getMedia("a/b"); })
                                         << QByteArray("/api/media/a%2Fb");
        // The dots stay literal, but "/", "?", "=" and "#" are encoded. The id therefore arrives
        // as a single segment beginning "..%2F" rather than a parent step with a query and
        // fragment.
        QTest::newRow("id climbing up") << MakeRequest([] { return Vx2Request::getStream("../filter/all?x=1#"); })
                                        << QByteArray("/api/media/..%2Ffilter%2Fall%3Fx%3D1%23/streams");
        QTest::newRow("id with query and fragment")
            << MakeRequest([] { return Vx2Request::getMediaFrom(VxFilterService::imdb, "tt1?a=b#c"); })
            << QByteArray("/api/media/service/imdb/tt1%3Fa%3Db%23c");
        // The percent sign itself is encoded, so "%2e%2e" arrives as "%252e%252e" and can never be
        // read back as "..".
        QTest::newRow("played id with percent") << MakeRequest([] { return Vx2Request::setAsPlayed("%2e%2e"); })
                                                << QByteArray("/api/media/played/%252e%252e");
        // Slashes in the date are encoded, while the colons of the fixed time suffix the client
        // appends stay literal.
        QTest::newRow("date with slashes")
            << MakeRequest([] { return Vx2Request::tvProgram("ČT1", "2024/03/../01", 1); })
            << QByteArray("/api/media/tv/2024%2F03%2F..%2F01T00:00:00.000Z/program");
    }
    void outsideTextStaysInItsPlace() {
        QFETCH(MakeRequest, make);
        QFETCH(QByteArray, path);
        // The request count of one confirms these ids are sent, unlike the refused ones below.
        QCOMPARE(send(make()).path(), path);
        QCOMPARE(m_env.service.requestCount(), 1);
    }

    // The text holds "&", "/", "#", "%", "=", "+" and spaces; each must be encoded (a space as
    // %20, not "+") so that it decodes back to the same single value.
    void searchTextStaysOneValue() {
        const QString text = QStringLiteral("Tom & Jerry/2 #1 100% a=b+c");
        const fakes::RecordedRequest request = send(Vx2Request::filter(VxFilterModel::allFillter(text, 12, 1)));
        QCOMPARE(request.path(), QByteArray("/api/media/filter/search"));
        QVERIFY(request.query().contains("value=Tom%20%26%20Jerry%2F2%20%231%20100%25%20a%3Db%2Bc"));
        QStringList keys;
        // Decoding the query must give back the original text under "value", and the key list
        // shows that no "&" or "=" in the text created an extra item.
        for (const auto &[key, value] : request.queryItems()) {
            keys.append(key);
            if (key == QLatin1String("value"))
                QCOMPARE(value, text);
        }
        QCOMPARE(keys, QStringList({"access_token", "limit", "order", "page", "sort", "type", "value"}));
    }

    // A whole id of "." or "..", or an empty one ("/api/media//streams"), would name another endpoint:
    // the client refuses it and sends nothing.
    void idsThatLeaveTheirSegmentAreRefused_data() {
        QTest::addColumn<MakeRequest>("make");
        QTest::newRow("getMedia ..") << MakeRequest([] { return Vx2Request::getMedia(".."); });
        QTest::newRow("getMedia .") << MakeRequest([] { return Vx2Request::getMedia("."); });
        QTest::newRow("getMedia empty") << MakeRequest([] { return Vx2Request::getMedia(""); });
        QTest::newRow("getStream empty") << MakeRequest([] { return Vx2Request::getStream(""); });
        QTest::newRow("getStream ..") << MakeRequest([] { return Vx2Request::getStream(".."); });
        QTest::newRow("setAsPlayed empty") << MakeRequest([] { return Vx2Request::setAsPlayed(""); });
        QTest::newRow("getMediaFrom empty")
            << MakeRequest([] { return Vx2Request::getMediaFrom(VxFilterService::csfd, ""); });
    }
    // A requestMapping error means the request was refused before sending. requestsWhenSettled
    // lets anything in flight arrive, so a late request would still be counted.
    void idsThatLeaveTheirSegmentAreRefused() {
        QFETCH(MakeRequest, make);
        const auto recorder = record(m_provider.requestPublisher(make()));
        QVERIFY(recorder->error());
        const auto *error = recorder->error()->as<HttpError>();
        QVERIFY(error);
        QCOMPARE(error->kind, HttpError::Kind::requestMapping);
        QCOMPARE(m_env.requestsWhenSettled(), 0);
    }

    // Unset, or plain http to another machine (the access token would go out in clear): nothing is
    // sent, and the error names the setting to fix. The fake itself is plain http on loopback.
    void unusableHostSendsNothing_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("named");
        QTest::newRow("unset") << QString() << QString();
        QTest::newRow("http elsewhere") << "http://example.org"
                                        << "services/catalogue is http://example.org";
    }
    void unusableHostSendsNothing() {
        QFETCH(QString, host);
        QFETCH(QString, named);
        // This overrides the configured host for this test only; init() restores the default
        // before the next one.
        platform::Config::setForTesting(QStringLiteral("services/catalogue"), host);
        const auto recorder = record(m_provider.requestPublisher(Vx2Request::getMedia(FakeCatalogue::kPelisky)));
        QVERIFY(recorder->error());
        QVERIFY(recorder->error()->is<HttpError>());
        QCOMPARE(recorder->error()->as<HttpError>()->kind, HttpError::Kind::requestMapping);
        // On failure, QVERIFY2 prints the actual description.
        QVERIFY2(recorder->error()->description().contains(named), qPrintable(recorder->error()->description()));
        QCOMPARE(m_env.service.requestCount(), 0);
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestVx2Request)
#include "tst_vx2request.moc"
