// The HTTP client against a real local HTTP service: what goes over the wire, what comes back, the
// error kinds, retry and first against dropped connections, plugins, threads and cancellation.

#include "platform/HttpEncoding.h"
#include "platform/HttpProvider.h"
#include "platform/HttpRedirect.h"
#include "platform/ResponseDecoding.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/RoundTrip.h"
#include "tests/fakes/EndlessAnswer.h"
#include "tests/fakes/FakeService.h"
#include "tests/fakes/TlsHost.h"
#include "tests/platform/HttpTestTarget.h"
#include "tests/tools/Patience.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <future>
#include <mutex>

using namespace platform;
using fakes::Reply;
using platform::testing::Recorder;
using tavio::test::kPatienceMs;

namespace {

// Records every hook call: its name and thread, and the request as sent.
class TracingPlugin : public HttpPlugin {
public:
    explicit TracingPlugin(QString name) : m_name(std::move(name)) {}

    HttpRequest prepare(HttpRequest request, const HttpTarget &) override {
        note("prepare");
        request.setHeader("X-Trace", request.header("X-Trace") + m_name.toUtf8());
        return request;
    }
    void willSend(const HttpRequest &request, const HttpTarget &) override {
        note("willSend");
        std::lock_guard lock(m_mutex);
        m_sent.append(request);
    }
    void didReceive(const Result<Response> &, const HttpTarget &) override { note("didReceive"); }
    Result<Response> process(Result<Response> result, const HttpTarget &) override {
        note("process");
        return result;
    }

    QStringList calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    QList<QThread *> threads() const {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }
    QList<HttpRequest> sent() const {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }
    static QStringList &order() {
        static QStringList all;
        return all;
    }

private:
    void note(const char *hook) {
        std::lock_guard lock(m_mutex);
        m_calls.append(QString::fromLatin1(hook));
        m_threads.append(QThread::currentThread());
        order().append(m_name + QLatin1Char('.') + QString::fromLatin1(hook));
    }

    QString m_name;
    mutable std::mutex m_mutex;
    QStringList m_calls;
    QList<QThread *> m_threads;
    QList<HttpRequest> m_sent;
};

// The HttpError the publisher failed with; a requestMapping error saying so when it failed otherwise.
HttpError httpError(const Recorder<Response> &recorder) {
    const auto error = recorder.error();
    if (error && error->is<HttpError>())
        return *error->as<HttpError>();
    return HttpError::requestMapping(QStringLiteral("not failed with an HttpError"));
}

} // namespace

Q_DECLARE_METATYPE(fakes::Reply)
Q_DECLARE_METATYPE(platform::HttpMethod)

class TestHttpProvider : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void sendsWhatTheTargetDescribes();
    void bodylessPostSaysLengthZero();
    void deliversEveryStatusAsResponse();
    void failsWithItsErrorKinds();
    void statusValidationFailsWithStatusCode();
    void refusesUntrustedCertificate();
    void retryOnceThenSucceeds();
    void twoAttemptsThenTheTransportErrorUnchanged();
    void eachSubscriptionSendsAgain();
    void pluginsRunInOrder();
    void pluginCanReplaceTheOutcome();
    void cachePolicyPluginAppliesTargetPolicy();
    void deliveryThreads();
    void cancelStopsDelivery();
    void redirectRule_data();
    void redirectRule();
    void redirectsFollowTheRule_data();
    void redirectsFollowTheRule();
    void redirectLoopEnds();
    void answersAreBoundedBySize_data();
    void answersAreBoundedBySize();
    void closedUnansweredIsSentOnce_data();
    void closedUnansweredIsSentOnce();
    void anEndlessAnswerStopsNearItsLimit();
    void aTricklingAnswerEndsAtTheDeadline();
    void locationsAreReadTolerantly_data();
    void locationsAreReadTolerantly();
    void aRedirectsBodyIsBoundWhateverTheTargetReads_data();
    void aRedirectsBodyIsBoundWhateverTheTargetReads();
    void everyRequestEndsWithTheApplication_data();
    void everyRequestEndsWithTheApplication();

private:
    TestTarget target(const QByteArray &path) const {
        return TestTarget(m_service->baseUrl(), QString::fromLatin1(path));
    }
    // A request sent now, from the same network thread, has come back (see RoundTrip.h). It orders
    // this test after posted work, not after other connections: a request sent before on another
    // connection may still be on its way, so a count taken now never counts one too many but may
    // miss a stray one, and an answer read there may not have been delivered yet.
    bool settled() {
        m_service->route("/settled", Reply::withBody("-"));
        Recorder<Response> marker(HttpProvider<TestTarget>().requestPublisher(target("/settled")));
        return marker.wait(kPatienceMs) && marker.finished();
    }
    // Work posted to the network thread now has run there, and then what it had handed to this
    // thread by then has been delivered: the client's ending of an exchange comes here in one posted
    // call and is delivered in one more.
    static bool networkThreadCaughtUp() {
        const auto ran = std::make_shared<std::atomic<bool>>(false);
        return HttpClient::runOnNetworkThreadForTesting([ran] { ran->store(true); }) &&
               platform::testing::spinUntil(20000, [ran] { return ran->load(); }) &&
               platform::testing::postedCallsRun() && platform::testing::postedCallsRun();
    }

    std::unique_ptr<fakes::FakeService> m_service;
};

void TestHttpProvider::init() {
    m_service = std::make_unique<fakes::FakeService>();
    QVERIFY(m_service->listen());
}

void TestHttpProvider::sendsWhatTheTargetDescribes() {
    m_service->route("/media/a%2Fb%2C%20c", Reply::withBody("{}"));
    m_service->route("/salt/", Reply::withBody("<r/>", "application/xml"));
    m_service->route("/login/", Reply::withBody("{}"));
    HttpProvider<TestTarget> provider;

    TestTarget get = target("/media/" + pathSegment("a/b, c").toLatin1());
    get.with(HttpMethod::Get,
             Task::withParameters({{"access_token", "t+k=&"}, {"id", QStringList{"A", "B"}}, {"f", false}},
                                  ParameterEncoding::ByMethod));
    get.fields = {{"X-Uuid", "0A0B"}, {"User-Agent", "agent_1.0"}};
    Recorder<Response> first(provider.requestPublisher(get));
    QVERIFY(first.wait(kPatienceMs));
    QVERIFY(first.finished());
    QCOMPARE(m_service->lastRequest().method, QByteArray("GET"));
    QCOMPARE(m_service->lastRequest().target, QByteArray("/media/a%2Fb%2C%20c?access_token=t%2Bk%3D%26&f=0&id=A&id=B"));
    QCOMPARE(m_service->lastRequest().header("X-Uuid"), QByteArray("0A0B"));
    QCOMPARE(m_service->lastRequest().header("User-Agent"), QByteArray("agent_1.0"));
    QVERIFY(m_service->lastRequest().body.isEmpty());

    TestTarget form = target("/salt/");
    form.with(HttpMethod::Post, Task::withParameters({{"wst", "w"},
                                                      {"ident", "i d"},
                                                      {"download_type", "video_stream"},
                                                      {"device_uuid", "U"},
                                                      {"keep_logged_in", 1}},
                                                     ParameterEncoding::ByMethod));
    Recorder<Response> second(provider.requestPublisher(form));
    QVERIFY(second.wait(kPatienceMs));
    QCOMPARE(m_service->lastRequest().target, QByteArray("/salt/"));
    QCOMPARE(m_service->lastRequest().body,
             QByteArray("device_uuid=U&download_type=video_stream&ident=i%20d&keep_logged_in=1&wst=w"));
    QCOMPARE(m_service->lastRequest().header("Content-Type"),
             QByteArray("application/x-www-form-urlencoded; charset=utf-8"));

    TestTarget json = target("/login/");
    json.with(HttpMethod::Post,
              Task::withParameters({{"username", "u"}, {"password", "p\"w"}}, ParameterEncoding::JsonBody));
    Recorder<Response> third(provider.requestPublisher(json));
    QVERIFY(third.wait(kPatienceMs));
    QCOMPARE(m_service->lastRequest().body, QByteArray(R"({"password":"p\"w","username":"u"})"));
    QCOMPARE(m_service->lastRequest().header("Content-Type"), QByteArray("application/json"));
}

void TestHttpProvider::bodylessPostSaysLengthZero() {
    m_service->route("/media/played/x", Reply::withStatus(204));
    TestTarget played = target("/media/played/x");
    played.with(HttpMethod::Post, Task::withParameters({{"access_token", "t"}}, ParameterEncoding::Query));
    Recorder<Response> recorder(HttpProvider<TestTarget>().requestPublisher(played));
    QVERIFY(recorder.wait(kPatienceMs));
    QCOMPARE(recorder.lastValue()->statusCode, 204);
    const auto sent = m_service->lastRequest();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.target, QByteArray("/media/played/x?access_token=t"));
    QCOMPARE(sent.header("Content-Length"), QByteArray("0"));
    QVERIFY(sent.body.isEmpty());
}

// No validation: a 401 or 500 is a response like any other, with its body for decoding.
void TestHttpProvider::deliversEveryStatusAsResponse() {
    for (const int status : {200, 400, 401, 403, 404, 418, 422, 500, 503, 599}) {
        const QByteArray body = QByteArray("{\"status\":") + QByteArray::number(status) + '}';
        m_service->route("/any", Reply::withBody(body, "application/json", status));
        Recorder<Response> recorder(HttpProvider<TestTarget>().requestPublisher(target("/any")));
        QVERIFY(recorder.wait(kPatienceMs));
        QVERIFY2(recorder.finished(), qPrintable(recorder.error() ? recorder.error()->description() : QString()));
        QCOMPARE(recorder.values().size(), 1);
        const Response response = recorder.values().first();
        QCOMPARE(response.statusCode, status);
        QCOMPARE(response.data, body);
        QCOMPARE(response.header("content-type"), QByteArray("application/json"));
        QCOMPARE(response.request.url, m_service->url("/any"));
        QCOMPARE(response.description(),
                 QStringLiteral("Status Code: %1, Data Length: %2").arg(status).arg(body.size()));
    }
}

void TestHttpProvider::failsWithItsErrorKinds() {
    HttpProvider<TestTarget> provider;

    // Below HTTP: the answer cannot be read.
    m_service->route("/cut", Reply::withBody("x"));
    m_service->dropRequests(1);
    Recorder<Response> cut(provider.requestPublisher(target("/cut")));
    QVERIFY(cut.wait(kPatienceMs));
    const HttpError cutError = httpError(cut);
    QCOMPARE(cutError.kind, HttpError::Kind::underlying);
    const auto *transport = cutError.error->as<TransportError>();
    QVERIFY(transport);
    QCOMPARE(transport->code, int(QNetworkReply::UnknownContentError)); // a corrupt answer, see dropRequests()
    QCOMPARE(cutError.response->statusCode, 200);
    QCOMPARE(cut.error()->description(), transport->message);
    QVERIFY(!transport->message.isEmpty());

    // Nothing listens.
    auto closed = std::make_unique<fakes::FakeService>();
    QVERIFY(closed->listen());
    const QUrl nowhere = closed->baseUrl();
    closed.reset();
    Recorder<Response> refused(provider.requestPublisher(TestTarget(nowhere, "/x")));
    QVERIFY(refused.wait(kPatienceMs));
    const HttpError refusedError = httpError(refused);
    QCOMPARE(refusedError.kind, HttpError::Kind::underlying);
    QCOMPARE(refusedError.error->as<TransportError>()->code, int(QNetworkReply::ConnectionRefusedError));

    // Parameters that cannot be encoded: nothing is sent.
    const int before = m_service->requestCount();
    TestTarget badParameters = target("/cut");
    badParameters.work =
        Task::withParameters({{"access_token", QDateTime::currentDateTime()}}, ParameterEncoding::ByMethod);
    Recorder<Response> encoding(provider.requestPublisher(badParameters));
    QVERIFY(encoding.wait(kPatienceMs));
    const HttpError encodingError = httpError(encoding);
    QCOMPARE(encodingError.kind, HttpError::Kind::parameterEncoding);
    QVERIFY(encodingError.error->is<ParameterEncodingError>());

    // Not an http(s) URL: nothing is sent.
    Recorder<Response> mapping(provider.requestPublisher(TestTarget(QUrl("ftp://127.0.0.1/"), "/x")));
    QVERIFY(mapping.wait(kPatienceMs));
    QCOMPARE(httpError(mapping).kind, HttpError::Kind::requestMapping);
    QCOMPARE(m_service->requestCount(), before);

    // What decoders raise carries their error and the response.
    Response response;
    response.statusCode = 200;
    response.data = QByteArray(5120, ' ');
    const HttpError decoding = HttpError::objectMapping(GenericError{QStringLiteral("bad key")}, response);
    QCOMPARE(decoding.description(), QStringLiteral("Failed to decode the response: bad key"));
    QCOMPARE(decoding.response->description(), QStringLiteral("Status Code: 200, Data Length: 5120"));
}

void TestHttpProvider::statusValidationFailsWithStatusCode() {
    m_service->route("/v", Reply::withBody("not here!", "text/plain", 404));
    TestTarget validated = target("/v");
    validated.accepted = Validation::SuccessCodes;
    Recorder<Response> recorder(HttpProvider<TestTarget>().requestPublisher(validated));
    QVERIFY(recorder.wait(kPatienceMs));
    QVERIFY(recorder.values().isEmpty());
    const HttpError error = httpError(recorder);
    QCOMPARE(error.kind, HttpError::Kind::statusCode);
    QCOMPARE(error.response->statusCode, 404);
    QCOMPARE(error.response->data, QByteArray("not here!"));
    QCOMPARE(recorder.error()->description(), QStringLiteral("Status Code: 404, Data Length: 9"));
}

// A server whose certificate nobody vouches for is never talked to.
void TestHttpProvider::refusesUntrustedCertificate() {
    fakes::TlsHost server([](const QByteArray &) { return fakes::TlsHost::answerWith(200, {}, "ok"); });
    if (!server.listen())
        QSKIP("openssl could not make a certificate");
    Recorder<Response> recorder(HttpProvider<TestTarget>().requestPublisher(TestTarget(server.url({}), "/x")));
    QVERIFY(recorder.wait(10000));
    const HttpError error = httpError(recorder);
    QCOMPARE(error.kind, HttpError::Kind::underlying);
    QCOMPARE(error.error->as<TransportError>()->code, int(QNetworkReply::SslHandshakeFailedError));
    QCOMPARE(server.requests(), 0);
}

void TestHttpProvider::retryOnceThenSucceeds() {
    m_service->route("/r", Reply::withBody("[1]"));
    m_service->dropRequests(1);
    Recorder<Response> recorder(HttpProvider<TestTarget>().requestPublisher(target("/r")).retry(1).first());
    QVERIFY(recorder.wait(kPatienceMs));
    QVERIFY(recorder.finished());
    QCOMPARE(recorder.values().size(), 1);
    QCOMPARE(recorder.values().first().data, QByteArray("[1]"));
    const auto sent = m_service->requests("/r");
    QCOMPARE(sent.size(), 2);
    QVERIFY(sent.at(0).dropped);
    QVERIFY(!sent.at(1).dropped);
}

void TestHttpProvider::twoAttemptsThenTheTransportErrorUnchanged() {
    m_service->route("/r", Reply::withBody("[1]"));
    m_service->dropRequests(10);
    Recorder<Response> single(HttpProvider<TestTarget>().requestPublisher(target("/r")));
    QVERIFY(single.wait(kPatienceMs));
    m_service->clearRequests();

    Recorder<Response> recorder(HttpProvider<TestTarget>().requestPublisher(target("/r")).retry(1).first());
    QVERIFY(recorder.wait(kPatienceMs));
    QVERIFY(recorder.values().isEmpty());
    const HttpError error = httpError(recorder);
    const HttpError alone = httpError(single);
    QCOMPARE(error.kind, HttpError::Kind::underlying);
    QVERIFY(error.error->is<TransportError>());
    QCOMPARE(*error.error->as<TransportError>(), *alone.error->as<TransportError>());
    m_service->dropRequests(0);
    QVERIFY(settled()); // nothing further goes out
    QCOMPARE(m_service->hits("/r"), 2);
}

void TestHttpProvider::eachSubscriptionSendsAgain() {
    m_service->route("/c", Reply::withBody("x"));
    const auto publisher = HttpProvider<TestTarget>().requestPublisher(target("/c"));
    QVERIFY(settled());
    QCOMPARE(m_service->hits("/c"), 0); // cold: nothing before a subscriber
    Recorder<Response> one(publisher);
    Recorder<Response> two(publisher);
    QVERIFY(one.wait(kPatienceMs) && two.wait(kPatienceMs));
    QCOMPARE(m_service->hits("/c"), 2);
}

void TestHttpProvider::pluginsRunInOrder() {
    m_service->route("/p", Reply::withBody("x"));
    auto a = std::make_shared<TracingPlugin>(QStringLiteral("a"));
    auto b = std::make_shared<TracingPlugin>(QStringLiteral("b"));
    TracingPlugin::order().clear();
    Recorder<Response> recorder(HttpProvider<TestTarget>({a, b}).requestPublisher(target("/p")));
    QVERIFY(recorder.wait(kPatienceMs));
    QCOMPARE(TracingPlugin::order(), QStringList({"a.prepare", "b.prepare", "a.willSend", "b.willSend", "a.didReceive",
                                                  "b.didReceive", "a.process", "b.process"}));
    // prepare() changed what went out, in plugin order, and willSend saw the final request.
    QCOMPARE(m_service->lastRequest().header("X-Trace"), QByteArray("ab"));
    QCOMPARE(b->sent().first().header("X-Trace"), QByteArray("ab"));
    QCOMPARE(recorder.lastValue()->request.header("X-Trace"), QByteArray("ab"));
}

void TestHttpProvider::pluginCanReplaceTheOutcome() {
    struct Refuse : HttpPlugin {
        Result<Response> process(Result<Response>, const HttpTarget &) override {
            return Error(GenericError{QStringLiteral("refused by plugin")});
        }
    };
    m_service->route("/p", Reply::withBody("x"));
    Recorder<Response> recorder(HttpProvider<TestTarget>({std::make_shared<Refuse>()}).requestPublisher(target("/p")));
    QVERIFY(recorder.wait(kPatienceMs));
    QVERIFY(recorder.values().isEmpty());
    QCOMPARE(recorder.error()->description(), QStringLiteral("refused by plugin"));
}

void TestHttpProvider::cachePolicyPluginAppliesTargetPolicy() {
    m_service->route("/tv", Reply::withBody("x"));
    auto trace = std::make_shared<TracingPlugin>(QStringLiteral("t"));
    HttpProvider<TestTarget> provider({std::make_shared<CachePolicyPlugin>(), trace});
    TestTarget reload = target("/tv");
    reload.policy = CachePolicy::ReloadIgnoringLocalCacheData;
    Recorder<Response> first(provider.requestPublisher(reload));
    Recorder<Response> second(provider.requestPublisher(target("/tv")));
    QVERIFY(first.wait(kPatienceMs) && second.wait(kPatienceMs));
    QCOMPARE(trace->sent().size(), 2);
    QCOMPARE(trace->sent().at(0).cachePolicy, CachePolicy::ReloadIgnoringLocalCacheData);
    QCOMPARE(trace->sent().at(1).cachePolicy, CachePolicy::UseProtocolCachePolicy);
}

// The request is built on the subscribing thread, sent from the main thread, and delivered on the
// main thread unless the provider was given another queue.
void TestHttpProvider::deliveryThreads() {
    m_service->route("/t", Reply::withBody("x"));
    QThread *const main = QThread::currentThread();

    auto trace = std::make_shared<TracingPlugin>(QStringLiteral("t"));
    Recorder<Response> fromPool(
        HttpProvider<TestTarget>({trace}).requestPublisher(target("/t")).subscribeOn(globalScheduler()));
    QVERIFY(fromPool.wait(kPatienceMs));
    QVERIFY(fromPool.finished());
    QCOMPARE(fromPool.valueThreads(), QList<QThread *>{main});
    QCOMPARE(fromPool.completionThread(), main);
    const QList<QThread *> hooks = trace->threads(); // prepare, willSend, didReceive, process
    QVERIFY(hooks.at(0) != main);
    QCOMPARE(hooks.at(1), hooks.at(0));
    QCOMPARE(hooks.at(2), main);
    QCOMPARE(hooks.at(3), main);

    Recorder<Response> onGlobal(HttpProvider<TestTarget>({}, &globalScheduler()).requestPublisher(target("/t")));
    QVERIFY(onGlobal.wait(kPatienceMs));
    QVERIFY(onGlobal.finished());
    QVERIFY(onGlobal.completionThread() != main);

    Recorder<Response> received(HttpProvider<TestTarget>()
                                    .requestPublisher(target("/t"))
                                    .subscribeOn(globalScheduler())
                                    .receiveOn(globalScheduler()));
    QVERIFY(received.wait(kPatienceMs));
    QVERIFY(received.completionThread() != main);
    QVERIFY(received.valueThreads().first() != main);

    // Failures before sending are delivered the same way, never inline.
    Recorder<Response> refused(HttpProvider<TestTarget>().requestPublisher(TestTarget(QUrl("ftp://x/"), "/")));
    QVERIFY(!refused.completed());
    QVERIFY(refused.wait(kPatienceMs));
    QCOMPARE(refused.completionThread(), main);
}

void TestHttpProvider::cancelStopsDelivery() {
    m_service->route("/slow", Reply::withBody("late").delayed(500));
    auto recorder = std::make_unique<Recorder<Response>>(HttpProvider<TestTarget>().requestPublisher(target("/slow")));
    QVERIFY(m_service->waitForRequests(1, kPatienceMs));
    recorder->cancel();
    // The cancel ends the exchange on the network thread, before the work posted there after it.
    QVERIFY(networkThreadCaughtUp());
    QVERIFY(!recorder->completed());
    // The answer goes out all the same. Had the exchange gone on, it would be read on its own
    // connection, in no set order with the later answer: this look after it catches a delivery that
    // came by then, not every one.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->answerCount(), 1, 10000);
    QVERIFY(settled());
    QVERIFY(!recorder->completed());
    QVERIFY(recorder->values().isEmpty());

    // A subscription cancelled before its request left sends nothing: the network thread is held
    // until the cancel is made, so the provider finds the subscription cancelled when it would send.
    m_service->clearRequests();
    std::promise<void> release;
    QVERIFY(HttpClient::runOnNetworkThreadForTesting([held = release.get_future().share()] { held.wait(); }));
    Recorder<Response> early(HttpProvider<TestTarget>().requestPublisher(target("/slow")));
    early.cancel();
    release.set_value();
    QVERIFY(settled());
    QCOMPARE(m_service->hits("/slow"), 0);
    QVERIFY(!early.completed());
}

// The rule alone, for the cases no local server can stand for (https, default ports, schemes).
void TestHttpProvider::redirectRule_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("credentials");
    QTest::addColumn<bool>("followed");
    QTest::newRow("same origin, other path") << "https://api.example/a"
                                             << "https://api.example/b?x=1" << true << true;
    QTest::newRow("default port written out") << "https://api.example/a"
                                              << "https://api.example:443/b" << true << true;
    QTest::newRow("host case") << "https://api.example/a"
                               << "https://API.example/b" << true << true;
    QTest::newRow("other host, credentials") << "https://api.example/a"
                                             << "https://cdn.example/a" << true << false;
    QTest::newRow("other port, credentials") << "https://api.example/a"
                                             << "https://api.example:8443/a" << true << false;
    QTest::newRow("http up to https, credentials") << "http://127.0.0.1:8/a"
                                                   << "https://127.0.0.1:8/a" << true << false;
    QTest::newRow("other host, no credentials") << "https://api.example/a"
                                                << "https://cdn.example/a" << false << true;
    QTest::newRow("http up to https") << "http://api.example/a"
                                      << "https://cdn.example/a" << false << true;
    QTest::newRow("https down to http") << "https://api.example/a"
                                        << "http://api.example/a" << false << false;
    QTest::newRow("to a file") << "https://api.example/a"
                               << "file:///etc/passwd" << false << false;
    QTest::newRow("to another protocol") << "http://api.example/a"
                                         << "rtsp://api.example/a" << false << false;
    QTest::newRow("to no host") << "http://api.example/a"
                                << "http:///a" << false << false;
}

void TestHttpProvider::redirectRule() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, credentials);
    QFETCH(bool, followed);
    const std::optional<QString> refusal = redirectRefusal(QUrl(from), QUrl(to), credentials);
    QCOMPARE(!refusal.has_value(), followed);
    if (refusal) // the reason never repeats a query, which may hold a key
        QVERIFY(!refusal->contains(QLatin1String("x=1")));
}

// Over real HTTP: a redirect the rule refuses fails with RedirectRefusedError and the other origin
// hears nothing; one it allows is followed with the method, body and headers the status keeps.
void TestHttpProvider::redirectsFollowTheRule_data() {
    QTest::addColumn<bool>("credentials");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("elsewhere"); // to another origin (another port), or to another path here
    QTest::addColumn<bool>("post");
    QTest::addColumn<QByteArray>("arrives"); // the method that reaches the new address; empty: none
    QTest::newRow("credentials, 302 elsewhere") << true << 302 << true << false << QByteArray();
    QTest::newRow("credentials, 307 elsewhere with a body") << true << 307 << true << true << QByteArray();
    QTest::newRow("credentials, 308 elsewhere with a body") << true << 308 << true << true << QByteArray();
    QTest::newRow("credentials, 302 here") << true << 302 << false << false << QByteArray("GET");
    QTest::newRow("credentials, 307 here with a body") << true << 307 << false << true << QByteArray("POST");
    QTest::newRow("no credentials, 302 elsewhere") << false << 302 << true << false << QByteArray("GET");
    QTest::newRow("no credentials, 303 elsewhere after a POST") << false << 303 << true << true << QByteArray("GET");
    QTest::newRow("no credentials, 307 elsewhere with a body") << false << 307 << true << true << QByteArray("POST");
}

void TestHttpProvider::redirectsFollowTheRule() {
    QFETCH(bool, credentials);
    QFETCH(int, status);
    QFETCH(bool, elsewhere);
    QFETCH(bool, post);
    QFETCH(QByteArray, arrives);
    fakes::FakeService other;
    QVERIFY(other.listen());
    fakes::FakeService &destination = elsewhere ? other : *m_service;
    destination.route("/moved", Reply::withBody("here"));
    const QUrl to = destination.url("/moved?wst=secret");
    m_service->route("/start", Reply::withStatus(status).header("Location", to.toEncoded()));

    TestTarget start = target("/start");
    start.credentials = credentials;
    start.fields = {{"Authorization", "Basic a2V5"}};
    if (post)
        start.with(HttpMethod::Post, Task::withParameters({{"wst", "token"}}, ParameterEncoding::FormBody));
    Recorder<Response> recorder(HttpProvider<TestTarget>().requestPublisher(start));
    QVERIFY(recorder.wait(kPatienceMs));
    QCOMPARE(m_service->hits("/start"), 1);
    if (arrives.isEmpty()) {
        const HttpError error = httpError(recorder);
        QCOMPARE(error.kind, HttpError::Kind::underlying);
        const auto *refused = error.error->as<RedirectRefusedError>();
        QVERIFY(refused);
        QCOMPARE(refused->location, to.adjusted(QUrl::RemoveQuery));
        QVERIFY(!error.description().contains(QLatin1String("secret")));
        QCOMPARE(error.response->statusCode, status);
        QVERIFY(settled()); // nothing goes out late either
        QCOMPARE(other.requestCount(), 0);
        return;
    }
    QVERIFY2(recorder.finished(), qPrintable(recorder.error() ? recorder.error()->description() : QString()));
    QCOMPARE(recorder.lastValue()->data, QByteArray("here"));
    QCOMPARE(recorder.lastValue()->url, to);
    const fakes::RecordedRequest moved = destination.lastRequest();
    QCOMPARE(moved.target, QByteArray("/moved?wst=secret"));
    QCOMPARE(moved.method, arrives);
    QCOMPARE(moved.body, arrives == "POST" ? QByteArray("wst=token") : QByteArray());
    QCOMPARE(moved.header("Authorization"), QByteArray("Basic a2V5"));
}

void TestHttpProvider::redirectLoopEnds() {
    m_service->route("/loop", Reply::withStatus(302).header("Location", "/loop"));
    Recorder<Response> recorder(HttpProvider<TestTarget>().requestPublisher(target("/loop")));
    QVERIFY(recorder.wait(10000));
    QVERIFY(httpError(recorder).error->is<RedirectRefusedError>());
    QCOMPARE(m_service->hits("/loop"), kMaximumRedirects + 1);
}

// An answer over the target's limit fails as soon as its announced length or its bytes show it,
// without waiting for the rest (the answers here never end on their own), and is not sent again.
void TestHttpProvider::answersAreBoundedBySize_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("taken");
    constexpr qint64 limit = 64 * 1024;
    const QByteArray whole(limit, 'x');
    QTest::newRow("exactly the limit") << Reply::withBody(whole) << true;
    QTest::newRow("announced over the limit, nothing sent") << Reply::withBody(whole + 'x').stallAfter(0) << false;
    QTest::newRow("no length, bytes over the limit")
        << Reply::withBody(whole + whole).withoutLength().stallAfter(limit + 1) << false;
    QTest::newRow("no length, within the limit") << Reply::withBody(whole).withoutLength() << true;
    QTest::newRow("a redirect's own body counts")
        << Reply::withStatus(302, whole + 'x').header("Location", "/elsewhere").stallAfter(0) << false;
}

void TestHttpProvider::answersAreBoundedBySize() {
    QFETCH(Reply, reply);
    QFETCH(bool, taken);
    m_service->route("/big", reply);
    m_service->route("/elsewhere", Reply::withBody("moved"));
    TestTarget big = target("/big");
    big.maxBytes = 64 * 1024;
    Recorder<Response> recorder(sendWithOneRepeat(HttpProvider<TestTarget>(), big));
    QVERIFY(recorder.wait(10000)); // well before the 60 s time-out of a stalled answer
    if (taken) {
        QVERIFY2(recorder.finished(), qPrintable(recorder.error() ? recorder.error()->description() : QString()));
        QCOMPARE(recorder.lastValue()->data.size(), 64 * 1024);
        return;
    }
    const HttpError error = httpError(recorder);
    QCOMPARE(error.kind, HttpError::Kind::underlying);
    QVERIFY2(error.error->is<ResponseTooLargeError>(), qPrintable(error.description()));
    QCOMPARE(error.description(),
             QStringLiteral("The answer of 127.0.0.1 is larger than the 64 KB this request reads."));
    QCOMPARE(m_service->hits("/big"), 1);
    QCOMPARE(m_service->hits("/elsewhere"), 0);
}

// A connection closed before any answer fails the send; the network stack never sends it again on
// its own, so a client's one repeat makes two requests, not three or four.
void TestHttpProvider::closedUnansweredIsSentOnce_data() {
    QTest::addColumn<HttpMethod>("method");
    QTest::addColumn<bool>("repeated");
    QTest::newRow("GET") << HttpMethod::Get << false;
    QTest::newRow("GET, repeated once") << HttpMethod::Get << true;
    QTest::newRow("POST with a body") << HttpMethod::Post << false;
    QTest::newRow("POST with a body, repeated once") << HttpMethod::Post << true;
}

void TestHttpProvider::closedUnansweredIsSentOnce() {
    QFETCH(HttpMethod, method);
    QFETCH(bool, repeated);
    m_service->route("/gone", Reply().unanswered());
    TestTarget gone = target("/gone");
    if (method == HttpMethod::Post)
        gone.with(method, Task::withParameters({{"file_id", "123"}}, ParameterEncoding::JsonBody));
    const HttpProvider<TestTarget> provider;
    Recorder<Response> recorder(repeated ? sendWithOneRepeat(provider, gone) : provider.requestPublisher(gone));
    QVERIFY(recorder.wait(10000));
    const HttpError error = httpError(recorder);
    QCOMPARE(error.kind, HttpError::Kind::underlying);
    QCOMPARE(error.error->as<TransportError>()->code, int(QNetworkReply::RemoteHostClosedError));
    QVERIFY(settled()); // nothing goes out late either
    QCOMPARE(m_service->hits("/gone"), repeated ? 2 : 1);
}

// An answer that never ends, sent as fast as it is read, stops within a read buffer or so of the
// limit: the service has sent little more than the limit when the error comes.
void TestHttpProvider::anEndlessAnswerStopsNearItsLimit() {
    fakes::EndlessAnswer endless;
    QVERIFY(endless.listen());
    TestTarget page(endless.url({}), "/page");
    page.maxBytes = 8 * 1024 * 1024;
    Recorder<Response> recorder(HttpProvider<TestTarget>().requestPublisher(page));
    QVERIFY(recorder.wait(30000));
    const HttpError error = httpError(recorder);
    QVERIFY2(error.error && error.error->is<ResponseTooLargeError>(), qPrintable(error.description()));
    QTRY_COMPARE_WITH_TIMEOUT(endless.openConnections(), 0, 60000); // the transfer stopped
    // Beyond the limit: the read buffer and what the system's socket buffers hold.
    QVERIFY2(endless.bytesSent() < page.maxBytes + 8 * 1024 * 1024, QByteArray::number(endless.bytesSent()));
    QCOMPARE(endless.requests(), 1);
}

// An answer that trickles in, a byte now and then so that no byte-less pause ever ends it, still
// ends at the target's deadline with the time-out error; a target without a deadline waits on.
void TestHttpProvider::aTricklingAnswerEndsAtTheDeadline() {
    m_service->route("/trickle", Reply::withBody(QByteArray(4096, 'x')).paced(100));
    TestTarget trickling = target("/trickle");
    trickling.limit = std::chrono::milliseconds(1500);
    QElapsedTimer clock;
    clock.start();
    Recorder<Response> recorder(HttpProvider<TestTarget>().requestPublisher(trickling));
    QVERIFY(recorder.wait(20000));
    QVERIFY(clock.elapsed() >= 1400); // a timer may fire a little early
    const HttpError error = httpError(recorder);
    QCOMPARE(error.kind, HttpError::Kind::underlying);
    QVERIFY2(error.error->is<TransportError>(), qPrintable(error.description()));
    QCOMPARE(error.error->as<TransportError>()->code, int(QNetworkReply::TimeoutError));
    QCOMPARE(m_service->hits("/trickle"), 1);

    // The client's testing deadline stands in for a target's own; one without a deadline keeps none.
    HttpClient::setDeadlineForTesting(std::chrono::milliseconds(1000));
    TestTarget own = target("/trickle");
    TestTarget none = target("/trickle");
    none.limit = {};
    m_service->route("/trickle", Reply::withBody(QByteArray(300, 'x')).paced(100)); // 3 s
    Recorder<Response> shortened(HttpProvider<TestTarget>().requestPublisher(own));
    Recorder<Response> whole(HttpProvider<TestTarget>().requestPublisher(none));
    QVERIFY(shortened.wait(20000));
    HttpClient::setDeadlineForTesting({});
    QCOMPARE(httpError(shortened).error->as<TransportError>()->code, int(QNetworkReply::TimeoutError));
    QVERIFY(!whole.completed());
    QVERIFY(whole.wait(20000));
    QVERIFY2(whole.finished(), qPrintable(whole.error() ? whole.error()->description() : QString()));
    QCOMPARE(whole.lastValue()->data.size(), 300);
}

// Over real HTTP: a Location with a file name written unescaped (a space, a "|", letters beyond
// ASCII) is followed percent-encoded, while the rule still judges where it leads; one that names no
// address fails naming what came, without its query or user info.
void TestHttpProvider::locationsAreReadTolerantly_data() {
    QTest::addColumn<QByteArray>("location"); // "PORT" stands for the service's port
    QTest::addColumn<bool>("credentials");
    QTest::addColumn<QByteArray>("arrives"); // the raw path that gets the request; empty: none
    QTest::addColumn<QString>("refusal");    // the error's description when none
    QTest::newRow("space") << QByteArray("/a b.mp4") << false << QByteArray("/a%20b.mp4") << QString();
    QTest::newRow("letters beyond ASCII, space and a query")
        << QByteArray("http://127.0.0.1:PORT/Pel\xC3\xAD\xC5\xA1ky 1.mkv?t=1") << false
        << QByteArray("/Pel%C3%AD%C5%A1ky%201.mkv") << QString();
    QTest::newRow("bar") << QByteArray("/x|y.mp4") << false << QByteArray("/x%7Cy.mp4") << QString();
    QTest::newRow("already encoded") << QByteArray("/a%20b.mp4") << false << QByteArray("/a%20b.mp4") << QString();
    QTest::newRow("a byte that is no UTF-8")
        << QByteArray("/caf\xE9.mp4") << false << QByteArray("/caf%E9.mp4") << QString();
    QTest::newRow("same origin, space, credentials")
        << QByteArray("/a b.mp4") << true << QByteArray("/a%20b.mp4") << QString();
    QTest::newRow("other host, space, credentials")
        << QByteArray("http://localhost:PORT/a b.mp4") << true << QByteArray()
        << QStringLiteral("The answer redirects to http://localhost:PORT/a b.mp4, where this request may not go: the "
                          "request carries credentials, which go nowhere but to http://127.0.0.1:PORT.");
    QTest::newRow("unclosed IPv6 host")
        << QByteArray("http://[::1") << false << QByteArray()
        << QStringLiteral("The answer redirects to http://[::1, where this request may not go: it is no address "
                          "that can be followed.");
    QTest::newRow("port out of range")
        << QByteArray("http://127.0.0.1:99999/") << false << QByteArray()
        << QStringLiteral("The answer redirects to http://127.0.0.1:99999/, where this request may not go: it is no "
                          "address that can be followed.");
    QTest::newRow("no address, with user info and a query")
        << QByteArray("http://me:secret@[::1/x?wst=secret") << false << QByteArray()
        << QStringLiteral("The answer redirects to http://[::1/x, where this request may not go: it is no address "
                          "that can be followed.");
}

void TestHttpProvider::locationsAreReadTolerantly() {
    QFETCH(QByteArray, location);
    QFETCH(bool, credentials);
    QFETCH(QByteArray, arrives);
    QFETCH(QString, refusal);
    const QByteArray port = QByteArray::number(m_service->baseUrl().port());
    location.replace("PORT", port);
    refusal.replace(QLatin1String("PORT"), QString::fromLatin1(port));
    m_service->route("/start", Reply::withStatus(302).header("Location", location));
    for (const QByteArray path : {"/a%20b.mp4", "/Pel%C3%AD%C5%A1ky%201.mkv", "/x%7Cy.mp4", "/caf%E9.mp4"})
        m_service->route(path, Reply::withBody("here"));
    TestTarget start = target("/start");
    start.credentials = credentials;
    Recorder<Response> recorder(HttpProvider<TestTarget>().requestPublisher(start));
    QVERIFY(recorder.wait(kPatienceMs));
    if (!arrives.isEmpty()) {
        QVERIFY2(recorder.finished(), qPrintable(recorder.error() ? recorder.error()->description() : QString()));
        QCOMPARE(recorder.lastValue()->data, QByteArray("here"));
        QCOMPARE(m_service->lastRequest().path(), arrives);
        return;
    }
    const HttpError error = httpError(recorder);
    QVERIFY2(error.error && error.error->is<RedirectRefusedError>(), qPrintable(error.description()));
    QCOMPARE(error.error->description(), refusal);
    QVERIFY(settled()); // nothing went out to where it pointed
    QCOMPARE(m_service->requestCount(), 2);
}

// An answer that redirects has a body nobody reads: past 64 KB it fails, however much the target
// reads of an answer, and the transfer stops, also when the body comes a byte at a time.
void TestHttpProvider::aRedirectsBodyIsBoundWhateverTheTargetReads_data() {
    QTest::addColumn<qint64>("chunkBytes");
    QTest::newRow("64 KB pieces") << qint64(64 * 1024);
    QTest::newRow("a byte at a time") << qint64(1);
}

void TestHttpProvider::aRedirectsBodyIsBoundWhateverTheTargetReads() {
    QFETCH(qint64, chunkBytes);
    m_service->route("/elsewhere", Reply::withBody("moved"));
    fakes::EndlessAnswer endless;
    endless.setHead("HTTP/1.1 302 Found\r\nLocation: " + m_service->url(QStringLiteral("/elsewhere")).toEncoded());
    endless.setChunkBytes(chunkBytes);
    QVERIFY(endless.listen());
    TestTarget page(endless.url({}), "/page");
    page.maxBytes = 64 * 1024 * 1024;
    Recorder<Response> recorder(HttpProvider<TestTarget>().requestPublisher(page));
    // A byte at a time, the bound's 64 KB cross from the network stack's thread one event per byte,
    // and each byte taken frees its room there with one more: 12 s on two cores that each run four
    // other busy processes, 40 s when each runs twenty.
    QVERIFY(recorder.wait(180000));
    const HttpError error = httpError(recorder);
    QVERIFY2(error.error && error.error->is<ResponseTooLargeError>(), qPrintable(error.description()));
    QCOMPARE(error.description(),
             QStringLiteral("The answer of 127.0.0.1 is larger than the 64 KB this request reads."));
    // The network stack's thread closes the connection once it comes to the abort, behind the
    // events the body's bytes left it: seconds under load.
    QTRY_COMPARE_WITH_TIMEOUT(endless.openConnections(), 0, 60000); // the transfer stopped
    // Beyond the bound: the read buffer and what the system's socket buffers hold; far below the
    // target's own limit.
    QVERIFY2(endless.bytesSent() < 16 * 1024 * 1024, QByteArray::number(endless.bytesSent()));
    QCOMPARE(m_service->hits("/elsewhere"), 0);
}

// The network thread ends as the application object goes, with its manager, their replies and the
// network stack's own objects, whatever its requests stand at then: the leak checker of a sanitizer
// build finds nothing left in the child at its end.
void TestHttpProvider::everyRequestEndsWithTheApplication_data() {
    QTest::addColumn<QString>("requests");
    for (const char *requests : {"answered", "waiting", "reading", "cancelled"})
        QTest::newRow(requests) << QString::fromLatin1(requests);
}

void TestHttpProvider::everyRequestEndsWithTheApplication() {
#ifndef __SANITIZE_ADDRESS__
    QSKIP("only a sanitizer build checks what is left at the end");
#else
    QFETCH(QString, requests);
    QProcess child;
    child.start(QStringLiteral(TAVIO_NETWORK_TEARDOWN_CHILD), {requests});
    QVERIFY(child.waitForFinished(120000));
    const QByteArray errors = child.readAllStandardError();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, errors.constData());
    QVERIFY2(!errors.contains("Sanitizer"), errors.constData());
#endif
}

QTEST_GUILESS_MAIN(TestHttpProvider)
#include "tst_httpprovider.moc"
