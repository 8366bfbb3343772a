// The two response pipelines against the fake catalogue: one repeat on a failed exchange, decoding,
// the error mapping, both forms of a stream list, and error answers that must not pass as empty pages.
#include "CatalogueTestEnv.h"

#include "MirelKit/CommonErrors.h"
#include "MirelKit/Vx2Provider.h"
#include "MirelKit/VxFilterResult.h"

#include "platform/HttpError.h"

#include <QTest>

using namespace MirelKit;
using namespace catalogue_test;
using fakes::FakeCatalogue;
using fakes::Reply;
using platform::HttpError;

// Runs the two response pipelines of Vx2Provider, requestDecoded and requestVideoStreams, against
// a scripted fake service held by CatalogueTestEnv, and checks what each one delivers or fails
// with. Each test scripts the service first: it drops requests, routes a body and status to a
// path, demands another token or swaps the token plist. It then runs one pipeline through run() or
// record() and checks the error's type, kind and description, along with the hits counted on the
// request path. The environment starts once and is reset before every test function and data row,
// so routes and counters never carry over. catchCommonErrors is also driven directly with
// hand-built client failures.
Q_DECLARE_METATYPE(CommonErrors::Kind)

namespace {

enum class Pipeline { decoded, streams };

// The scripted answers live on paths the fake catalogue has no records for.
constexpr char kScripted[] = "scripted";
const QByteArray kScriptedMedia = "/api/media/scripted";
const QByteArray kScriptedStreams = "/api/media/scripted/streams";

// Keeps each stream's id in order, with an absent id as an empty string, so a comparison against
// the expected list also catches wrong order or count.
QStringList streamIds(const VxVideoStreams &streams) {
    QStringList ids;
    for (const VxVideoStream &stream : streams.data())
        ids.append(stream.id().value_or(QString()));
    return ids;
}

} // namespace

class TestVx2Pipeline : public QObject {
    Q_OBJECT

    CatalogueTestEnv m_env;
    // A single provider serves every test, so isolation between tests rests on the m_env.reset()
    // in init().
    Vx2Provider m_provider;

    // Runs one pipeline and gives its failure (none when it delivered a value).
    std::optional<platform::Error> run(Pipeline pipeline, const Vx2Request &request) {
        if (pipeline == Pipeline::decoded) {
            const auto recorder = record(requestDecoded<VxFilterResult>(m_provider, request));
            // A recorder that has neither finished nor failed when record returns is reported as a
            // "timeout" failure, so a pipeline that stays silent fails the test instead of passing
            // as a success.
            return recorder->completed() ? recorder->error() : platform::Error(platform::GenericError{"timeout"});
        }
        const auto recorder = record(requestVideoStreams(m_provider, request));
        // The same timeout rule applies to the stream pipeline.
        return recorder->completed() ? recorder->error() : platform::Error(platform::GenericError{"timeout"});
    }

    static Vx2Request requestFor(Pipeline pipeline, const QString &mediaID) {
        // The decoded pipeline sends a season-1 filter with no extra terms; the stream pipeline
        // asks for the streams of the media.
        return pipeline == Pipeline::decoded ? Vx2Request::filter(VxFilterModel::seasonFilter(mediaID, 1, {}))
                                             : Vx2Request::getStream(mediaID);
    }
    // Gives the path that hits() counts: every filter request goes to the shared parent path
    // whatever the id, while a stream path carries the id, as in "/api/media/" + id + "/streams".
    static QByteArray pathFor(Pipeline pipeline, const QString &mediaID) {
        return pipeline == Pipeline::decoded ? QByteArray("/api/media/filter/parent")
                                             : "/api/media/" + mediaID.toLatin1() + "/streams";
    }

private slots:
    void initTestCase() { QVERIFY(m_env.start()); }
    void init() { m_env.reset(); }
    void cleanupTestCase() { CatalogueTestEnv::finish(); }

    // A shared table that three _data functions reuse, so each of those tests runs once per
    // pipeline.
    void bothPipelines_data() {
        QTest::addColumn<Pipeline>("pipeline");
        QTest::newRow("requestDecoded") << Pipeline::decoded;
        QTest::newRow("requestVideoStreams") << Pipeline::streams;
    }

    // Two attempts, then the client's own transport failure, unchanged.
    void twoAttemptsThenTransportError_data() { bothPipelines_data(); }
    void twoAttemptsThenTransportError() {
        QFETCH(Pipeline, pipeline);
        // The first two requests are dropped, so every attempt the pipeline makes fails at the
        // transport.
        m_env.service.dropRequests(2);
        const std::optional<platform::Error> error = run(pipeline, requestFor(pipeline, FakeCatalogue::kArabela));
        QVERIFY(error);
        const auto *http = error->as<HttpError>();
        QVERIFY2(http, qPrintable(error->description()));
        // The transport failure arrives wrapped as HttpError's underlying kind and is not mapped
        // to a CommonErrors.
        QCOMPARE(http->kind, HttpError::Kind::underlying);
        QVERIFY(http->error && http->error->is<platform::TransportError>());
        // Exactly two hits: the pipeline repeats once and makes no third attempt.
        QCOMPARE(m_env.service.hits(pathFor(pipeline, FakeCatalogue::kArabela)), 2);
        // The last recorded request was dropped, so the error that arrives is the one from the
        // second attempt.
        QCOMPARE(m_env.service.requests().constLast().dropped, true);
    }

    void secondAttemptDelivers_data() { bothPipelines_data(); }
    void secondAttemptDelivers() {
        QFETCH(Pipeline, pipeline);
        // Only the first request is dropped; the repeat succeeds, and two hits show it took
        // exactly one repeat.
        m_env.service.dropRequests(1);
        QVERIFY(!run(pipeline, requestFor(pipeline, FakeCatalogue::kPelisky)));
        QCOMPARE(m_env.service.hits(pathFor(pipeline, FakeCatalogue::kPelisky)), 2);
    }

    // The mended fault: an error answer is a failure, whatever its body would decode to. The fake's
    // 401 body is a JSON object with none of a page's keys, which decodes as an empty page.
    void errorStatusFailsWithoutRepeat_data() {
        QTest::addColumn<Pipeline>("pipeline");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        for (const auto &[name, pipeline] :
             {std::pair("decoded", Pipeline::decoded), std::pair("streams", Pipeline::streams)}) {
            // The body column is unused for 401: the fake writes its own body, so the test decodes
            // that body instead of comparing it.
            QTest::addRow("%s: 401 from the token check", name) << pipeline << 401 << QByteArray();
            // A body that is a valid empty page must still fail because of its 500 status.
            QTest::addRow("%s: 500 with an empty page", name)
                << pipeline << 500 << QByteArray(R"({"totalCount":0,"data":[]})");
            QTest::addRow("%s: 404 with an array", name) << pipeline << 404 << QByteArray("[]");
            QTest::addRow("%s: 503 with no body", name) << pipeline << 503 << QByteArray("");
        }
    }
    void errorStatusFailsWithoutRepeat() {
        QFETCH(Pipeline, pipeline);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QByteArray path = pathFor(pipeline, FakeCatalogue::kPelisky);
        if (status == 401) {
            // Demanding a token the client does not send makes the fake's token check answer 401
            // on the real path.
            m_env.catalogue->requireAccessToken(QStringLiteral("another token"));
        } else {
            m_env.service.route(kScriptedMedia, Reply::withBody(body, "application/json", status));
            m_env.service.route(kScriptedStreams, Reply::withBody(body, "application/json", status));
            // Both scripted paths answer with the row's status, and path is set to the one this
            // pipeline will hit.
            path = pipeline == Pipeline::decoded ? kScriptedMedia : kScriptedStreams;
        }
        // Scripted rows use getMedia for the decoded pipeline, because a filter request would go
        // to the parent path and never reach the scripted route.
        const Vx2Request request = status == 401                   ? requestFor(pipeline, FakeCatalogue::kPelisky)
                                   : pipeline == Pipeline::decoded ? Vx2Request::getMedia(kScripted)
                                                                   : Vx2Request::getStream(kScripted);
        const std::optional<platform::Error> error = run(pipeline, request);
        QVERIFY(error);
        // A status failure must arrive as the client's own HttpError and must not be remapped into
        // a CommonErrors.
        QVERIFY2(!error->is<CommonErrors>(), qPrintable(error->description()));
        const auto *http = error->as<HttpError>();
        QVERIFY(http);
        QCOMPARE(http->kind, HttpError::Kind::statusCode);
        QVERIFY(http->response);
        QCOMPARE(http->response->statusCode, status);
        if (status == 401) // what the fault turned into an empty row
            QVERIFY(platform::decodeJson<VxFilterResult>(http->response->data).ok());
        else
            QCOMPARE(http->response->data, body);
        // For the 500 row the body is 26 bytes, so the expected text is "Status Code: 500, Data
        // Length: 26".
        QCOMPARE(error->description(),
                 QStringLiteral("Status Code: %1, Data Length: %2").arg(status).arg(http->response->data.size()));
        // One hit: an error status is never repeated, unlike a dropped exchange.
        QCOMPARE(m_env.service.hits(path), 1);
    }

    void undecodableBodyIsObjectMappingFailed_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("decoderText");
        // An empty decoderText matches any message through contains, so these rows check only the
        // kind and the decoder's message.
        QTest::newRow("html error page") << QByteArray("<html><body>Bad Gateway</body></html>") << QString();
        QTest::newRow("empty body") << QByteArray() << QString();
        QTest::newRow("record without an id")
            << QByteArray(R"({"data":[{"_source":{"info_labels":{"mediatype":"movie"}}}]})")
            << QStringLiteral("data[0]");
        QTest::newRow("count as text") << QByteArray(R"({"totalCount":"6"})") << QStringLiteral("totalCount");
    }
    void undecodableBodyIsObjectMappingFailed() {
        QFETCH(QByteArray, body);
        QFETCH(QString, decoderText);
        m_env.service.route(kScriptedMedia, Reply::withBody(body));
        const std::optional<platform::Error> error = run(Pipeline::decoded, Vx2Request::getMedia(kScripted));
        QVERIFY(error);
        const auto *common = error->as<CommonErrors>();
        QVERIFY2(common, qPrintable(error->description()));
        QCOMPARE(common->kind, CommonErrors::Kind::objectMappingFailed);
        // Decoding the same body directly gives the expected message, so the mapped error must
        // carry the decoder's description word for word.
        const platform::Result<VxFilterResult> decoded = platform::decodeJson<VxFilterResult>(body);
        QVERIFY(!decoded);
        QCOMPARE(common->message, decoded.error().description());
        QVERIFY(common->message.contains(decoderText));
        QCOMPARE(error->description(),
                 "Parsing of the received data failed. Please contact the admin. Message: " + common->message);
        // A body that cannot be decoded is not repeated either.
        QCOMPARE(m_env.service.hits(kScriptedMedia), 1);
    }

    // A token the query encoding cannot write (here a dictionary in the information list).
    void unencodableTokenIsWrongParameter_data() { bothPipelines_data(); }
    void unencodableTokenIsWrongParameter() {
        QFETCH(Pipeline, pipeline);
        // The token plist holds a dictionary, which the query encoding of access_token cannot
        // write.
        platform::AppInfo::setPathForTesting(plist("catalogue-token-dict.plist"));
        const std::optional<platform::Error> error = run(pipeline, requestFor(pipeline, FakeCatalogue::kPelisky));
        QVERIFY(error);
        const auto *common = error->as<CommonErrors>();
        QVERIFY2(common, qPrintable(error->description()));
        QCOMPARE(common->kind, CommonErrors::Kind::wrongParameterSentOnServer);
        QVERIFY(common->message.contains(QLatin1String("access_token")));
        QVERIFY(error->description().startsWith(
            "The admin setups wrong parameters for reqeust on server. Please contact the admin. Message: "));
        // No request reaches the service, because the failure happens while the request is built.
        QCOMPARE(m_env.service.requestCount(), 0);
    }

    void streamListForms_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("ids");
        const QByteArray pelisky =
            FakeCatalogue::fixture(QStringLiteral("streams/%1.json").arg(FakeCatalogue::kPelisky));
        const QByteArray kolja = FakeCatalogue::fixture(QStringLiteral("streams/%1.json").arg(FakeCatalogue::kKolja));
        // Guards that the fixtures still cover both forms: a bare array for one title and an
        // object for the other.
        QVERIFY(pelisky.startsWith('[') && kolja.startsWith('{'));
        QTest::newRow("bare array, four qualities")
            << pelisky
            << QStringList{"64a1b2c3d4e5f60718293a01", "64a1b2c3d4e5f60718293a02", "64a1b2c3d4e5f60718293a03",
                           "64a1b2c3d4e5f60718293a04"};
        QTest::newRow("object form") << kolja
                                     << QStringList{"64a1b2c3d4e5f60718293b01", "64a1b2c3d4e5f60718293b02",
                                                    "64a1b2c3d4e5f60718293b03"};
        // The order b before a must survive, so ids are expected in the order they arrive, not
        // sorted.
        QTest::newRow("bare array of two") << QByteArray(R"([{"_id":"b"},{"_id":"a"}])") << QStringList{"b", "a"};
        // An empty array still gives one value with no streams, not a failure.
        QTest::newRow("empty array") << QByteArray("[]") << QStringList();
    }
    void streamListForms() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, ids);
        m_env.service.route(kScriptedStreams, Reply::withBody(body));
        const auto recorder = record(requestVideoStreams(m_provider, Vx2Request::getStream(kScripted)));
        QVERIFY(recorder->finished());
        // A stream request delivers exactly one list and then finishes.
        QCOMPARE(recorder->values().size(), 1);
        QCOMPARE(streamIds(recorder->values().first()), ids);
    }

    // Failures of the stream decoding are not mapped: the decoder's own error, or the re-wrapping's.
    void streamDecodingFailuresPassUnmapped_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("notUtf8");
        // Whitespace before the array, which JSON itself allows, must still fail with a JSON error
        // here.
        QTest::newRow("blank before the array") << QByteArray(R"( [{"_id":"a"}])") << false;
        QTest::newRow("line break before the array") << QByteArray("\n[]") << false;
        QTest::newRow("empty body") << QByteArray() << false;
        // An object form without a data key fails instead of giving an empty list.
        QTest::newRow("object without data") << QByteArray(R"({"streams":[]})") << false;
        // Bytes that are not valid UTF-8 fail in the re-wrapping step, not in the JSON decoder.
        QTest::newRow("not UTF-8") << QByteArray("[{\"_id\":\"\xff\xfe\"}]") << true;
    }
    void streamDecodingFailuresPassUnmapped() {
        QFETCH(QByteArray, body);
        QFETCH(bool, notUtf8);
        m_env.service.route(kScriptedStreams, Reply::withBody(body));
        const std::optional<platform::Error> error = run(Pipeline::streams, Vx2Request::getStream(kScripted));
        QVERIFY(error);
        QVERIFY(!error->is<CommonErrors>());
        if (notUtf8) {
            QVERIFY(error->is<DecodableProviderError>());
            QCOMPARE(error->as<DecodableProviderError>()->kind, DecodableProviderError::Kind::failDecodeArrToString);
            // The description is only the generic text for error code 0 of that kind.
            QCOMPARE(
                error->description(),
                QString::fromUtf8("The operation couldn’t be completed. (MirelKit.DecodableProviderError error 0.)"));
        } else {
            QVERIFY2(error->is<platform::JsonError>(), qPrintable(error->description()));
        }
        QCOMPARE(m_env.service.hits(kScriptedStreams), 1);
    }

    void catchCommonErrorsMapsTheClientsFailures_data() {
        // The columns are ints rather than enums, so that -1 can mark the absent cases.
        QTest::addColumn<int>("httpKind"); // -1: not an error of the HTTP client
        QTest::addColumn<int>("expected"); // -1: passed on unchanged
        QTest::newRow("object mapping") << int(HttpError::Kind::objectMapping)
                                        << int(CommonErrors::Kind::objectMappingFailed);
        QTest::newRow("parameter encoding")
            << int(HttpError::Kind::parameterEncoding) << int(CommonErrors::Kind::wrongParameterSentOnServer);
        QTest::newRow("transport") << int(HttpError::Kind::underlying) << -1;
        QTest::newRow("status code 401") << int(HttpError::Kind::statusCode) << -1;
        QTest::newRow("request mapping") << int(HttpError::Kind::requestMapping) << -1;
        QTest::newRow("another error") << -1 << -1;
    }
    void catchCommonErrorsMapsTheClientsFailures() {
        QFETCH(int, httpKind);
        QFETCH(int, expected);
        platform::Response unauthorized;
        unauthorized.statusCode = 401;
        unauthorized.data = "{}";
        // This text must reach the mapped error's message unchanged.
        const platform::Error underlying = platform::GenericError{QStringLiteral("underlying text")};
        platform::Error error = platform::GenericError{QStringLiteral("not from the client")};
        switch (httpKind) {
        case int(HttpError::Kind::objectMapping):
            error = HttpError::objectMapping(underlying, unauthorized);
            break;
        case int(HttpError::Kind::parameterEncoding):
            error = HttpError::parameterEncoding(underlying);
            break;
        case int(HttpError::Kind::underlying):
            error = HttpError::underlying(platform::TransportError{99, QStringLiteral("Connection closed")});
            break;
        case int(HttpError::Kind::statusCode):
            error = HttpError::statusCode(unauthorized);
            break;
        case int(HttpError::Kind::requestMapping):
            error = HttpError::requestMapping(QStringLiteral("no host"));
            break;
        }
        // Fail<int> fails at once with the built error, so only the mapping of catchCommonErrors
        // is tested.
        const auto recorder = record(catchCommonErrors(platform::Fail<int>(error)));
        QVERIFY(recorder->error());
        const platform::Error mapped = *recorder->error();
        // Of the client's kinds, only objectMapping and parameterEncoding are mapped; every other
        // error must keep its type and description.
        if (expected < 0) {
            QVERIFY(mapped.type() == error.type());
            QCOMPARE(mapped.description(), error.description());
            return;
        }
        const auto *common = mapped.as<CommonErrors>();
        QVERIFY(common);
        QCOMPARE(int(common->kind), expected);
        QCOMPARE(common->message, QStringLiteral("underlying text"));
    }

    void notLoggedInText() {
        // The exact text shown to the user, checked word for word.
        QCOMPARE(CommonErrors::notLoggedIn().description(),
                 QStringLiteral("You should log in if you want play something."));
    }

    // Nothing goes out before a subscriber arrives, and each subscription asks anew.
    void publishersAreCold() {
        const auto pages =
            requestDecoded<VxFilterResult>(m_provider, requestFor(Pipeline::decoded, FakeCatalogue::kArabela));
        const auto streams = requestVideoStreams(m_provider, Vx2Request::getStream(FakeCatalogue::kPelisky));
        // Building the two publishers sent nothing at all.
        QCOMPARE(m_env.requestsWhenSettled(), 0);
        m_env.service.clearRequests(); // the round trip's own
        const auto first = record(pages);
        const auto second = record(pages);
        QVERIFY(first->finished() && second->finished());
        // The filter for kArabela yields a first page of four records.
        QCOMPARE(first->values().value(0).data().size(), 4);
        // Two subscriptions to the same publisher make two requests; nothing is shared or cached
        // between them.
        QCOMPARE(m_env.service.requestCount(), 2);
        QVERIFY(record(streams)->finished());
        // The stream publisher, built before the counters were cleared, still sends only when it
        // is subscribed to.
        QCOMPARE(m_env.service.requestCount(), 3);
    }
};

// Generates a main() with a QCoreApplication and no GUI; the .moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestVx2Pipeline)
#include "tst_vx2pipeline.moc"
