// The fake-service kit itself: what it records, what it answers, how it drops and serves ranges; and
// the sample run's list of services and the configuration its script writes from it.

#include "platform/Config.h"
#include "tests/fakes/FakeService.h"
#include "tests/fakes/FakeWebshare.h"
#include "tests/fakes/SampleServices.h"
#include "tests/fakes/ServerThread.h"
#include "tests/tools/Patience.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using fakes::FakeService;
using fakes::Reply;
using tavio::test::kPatienceMs;

namespace {

// What one exchange through the manager produced. The reply itself is kept and owned here, so
// callers can still read its raw headers after its body has been taken out.
struct Result {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    std::unique_ptr<QNetworkReply> reply;
};

// Sends any method, with an optional body and raw headers, then waits at most kPatienceMs for the
// reply's finished signal. Error, status and body are read from the reply after that wait. The
// status reads as 0 when the reply carries no HTTP status.
Result send(QNetworkAccessManager &nam, const QByteArray &method, const QUrl &url, const QByteArray &body = {},
            const QList<QPair<QByteArray, QByteArray>> &headers = {}) {
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    Result result;
    // sendCustomRequest takes the verb as given, so this one helper serves GET, POST and any other
    // method a test tries.
    result.reply.reset(nam.sendCustomRequest(request, method, body));
    QSignalSpy finished(result.reply.get(), &QNetworkReply::finished);
    if (!finished.wait(kPatienceMs))
        qWarning("no answer from the fake service");
    result.error = result.reply->error();
    result.status = result.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // After finished, readAll holds the whole body, since nothing has read from the reply before
    // this.
    result.body = result.reply->readAll();
    return result;
}

// Sends raw bytes and reads until the peer closes or `expected` bytes arrived. Blocks the calling
// thread, so it only works with a server on another thread.
QByteArray exchangeRaw(quint16 port, const QByteArray &bytes) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(kPatienceMs))
        return {};
    socket.write(bytes);
    QByteArray answer;
    // Each wait gives the peer up to three seconds to send more. The loop also ends when the peer
    // closes, keeping whatever has arrived.
    while (socket.waitForReadyRead(3000)) {
        answer += socket.readAll();
        // Once the head is complete, the body length comes from Content-Length in the lowercased
        // head, so the header's case does not matter. Without that header the length counts as 0,
        // and the head alone ends the read. Example: a head ending at byte 40 with
        // "content-length: 5" stops the loop once 45 bytes are in.
        if (answer.contains("\r\n\r\n")) {
            const qsizetype headEnd = answer.indexOf("\r\n\r\n") + 4;
            const QByteArray head = answer.left(headEnd).toLower();
            const qsizetype at = head.indexOf("content-length: ");
            // 16 is the length of "content-length: ". The value runs from there to the CRLF that
            // ends that header line.
            const qsizetype length = at < 0 ? 0 : head.mid(at + 16, head.indexOf("\r\n", at) - at - 16).toLongLong();
            if (answer.size() >= headEnd + length)
                break;
        }
    }
    return answer;
}

// Starts the sample services with every port ephemeral and `extra` arguments; what they print up to
// and with "ready", empty when it did not come.
QStringList startSampleServiceLines(QProcess &process, const QStringList &extra = {}) {
    // After any extra arguments, each service is asked for port 0 by its name.
    QStringList arguments = extra;
    for (const fakes::SampleService &service : fakes::sampleServices())
        arguments << QStringLiteral("--port") << service.name + QStringLiteral("=0");
    // The sample program's path comes from the environment. An unset variable gives an empty
    // program, which fails to start and yields an empty list.
    process.start(qEnvironmentVariable("TAVIO_SAMPLE_SERVICES"), arguments);
    if (!process.waitForStarted())
        return {};
    QStringList lines;
    // Only whole lines are read. Reading stops as soon as "ready" is among them, or when the
    // process stays silent for kPatienceMs or ends. A partial line left at that point is not read.
    while (!lines.contains(QStringLiteral("ready")) && process.waitForReadyRead(kPatienceMs)) {
        while (process.canReadLine())
            lines << QString::fromUtf8(process.readLine()).trimmed();
    }
    // Lines read before a missing "ready" are thrown away, so callers only need to test for
    // emptiness.
    return lines.contains(QStringLiteral("ready")) ? lines : QStringList();
}

// The same; the base URL of each service by name.
QHash<QString, QUrl> startSampleServices(QProcess &process, const QStringList &extra = {}) {
    QHash<QString, QUrl> urls;
    const QStringList lines = startSampleServiceLines(process, extra);
    // A service line is its name and its URL separated by one space. "ready" splits into one part
    // and is skipped, and lines of the form "setting key value" split into more than two parts and
    // are skipped too.
    for (const QString &line : lines) {
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.size() == 2)
            urls.insert(parts[0], QUrl(parts[1]));
    }
    return urls;
}

void stop(QProcess &process) {
    // The process is killed rather than asked to stop, then waited for, so it is gone before a
    // later start in the same test, as with the kept tokens.
    process.kill();
    process.waitForFinished();
}

} // namespace

class TestFakes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recordsTheRequestAsSent();
    void answersAsScripted_data();
    void answersAsScripted();
    void delaysTheAnswer();
    void unknownPathAndMethod();
    void sequenceRepeatsItsLastAnswer();
    void keepsRequestsApartOnOneConnection();
    void droppedRequestsFailOnceEach_data();
    void droppedRequestsFailOnceEach();
    void servesRanges_data();
    void servesRanges();
    void mediaSampleServesDirectory();
    void serverThreadAnswersOffTheCallingThread();
    void sampleRunListsEveryServiceBeforeReady();
    void sampleWebshareKeepsItsTokensAcrossRuns();
    void sampleWebshareRefusesALinkedTokenFile_data();
    void sampleWebshareRefusesALinkedTokenFile();
    void sampleRunConfigurationIsReadAsMeant_data();
    void sampleRunConfigurationIsReadAsMeant();

private:
    // One manager serves every test, so its keep-alive connections carry over between requests.
    // The one-connection test relies on that reuse.
    QNetworkAccessManager m_nam;
};

void TestFakes::recordsTheRequestAsSent() {
    fakes::ServerThread server; // the raw exchange below blocks this thread
    QVERIFY(server.isListening());
    // The route path keeps %2F encoded. The hit counts below show it is matched against that raw
    // form, not against a decoded "/api/a/b/".
    server.service().route("POST", "/api/a%2Fb/", Reply::withBody("<ok/>", "application/xml"));
    const QByteArray target = "/api/a%2Fb/?languages=cs%2Csk&x=a+b&t=%7E~";
    // Written by hand so the fake sees exactly these bytes and headers. The body has eight bytes
    // while Content-Length says seven, so the recorded body must end one byte early.
    const QByteArray answer = exchangeRaw(server.service().port(), "POST " + target +
                                                                       " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                                       "X-Uuid: ABC\r\nAuthorization: Basic x\r\n"
                                                                       "Content-Length: 7\r\n\r\nwst=a%26");
    QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
    QVERIFY(answer.endsWith("\r\n\r\n<ok/>"));

    const fakes::RecordedRequest request = server.service().lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, target);
    QCOMPARE(request.path(), QByteArray("/api/a%2Fb/"));
    QCOMPARE(request.query(), QByteArray("languages=cs%2Csk&x=a+b&t=%7E~"));
    // queryItems decodes the values, so "cs%2Csk" comes back as "cs,sk", while query() and target
    // stay as sent.
    QCOMPARE(request.queryItems().value(0), qMakePair(QStringLiteral("languages"), QStringLiteral("cs,sk")));
    // Header names are looked up without regard to case, whether asked in lower or upper case.
    QCOMPARE(request.header("x-uuid"), QByteArray("ABC"));
    QCOMPARE(request.header("AUTHORIZATION"), QByteArray("Basic x"));
    // No User-Agent line was written, so none may be recorded.
    QVERIFY(!request.hasHeader("User-Agent"));
    QCOMPARE(request.body, QByteArray("wst=a%2")); // exactly Content-Length bytes
    QCOMPARE(server.service().hits("/api/a%2Fb/"), 1);
    QCOMPARE(server.service().hits("/api/a/b/"), 0);
}

void TestFakes::answersAsScripted_data() {
    // Each row is a reply whose bytes are easy to alter on the way. Invalid UTF-8, an empty body
    // and a blank before JSON must pass untouched. Error statuses, with or without a body and
    // type, must keep their own headers.
    QTest::addColumn<Reply>("reply");
    QTest::newRow("invalid UTF-8") << Reply::withBody(QByteArray("\xff\xfe\x80", 3));
    QTest::newRow("empty body") << Reply::withBody({});
    QTest::newRow("blank before [") << Reply::withBody(" [1]");
    QTest::newRow("500 with JSON") << Reply::withBody("{\"e\":1}", "application/json", 500);
    QTest::newRow("401, no type") << Reply::withStatus(401).header("WWW-Authenticate", "Bearer");
    QTest::newRow("extra header") << Reply::withBody("x", "text/plain").header("X-Thing", "a, b");
}

void TestFakes::answersAsScripted() {
    QFETCH(Reply, reply);
    FakeService service;
    QVERIFY(service.listen());
    service.route("/r", reply);
    const Result result = send(m_nam, "GET", service.url("/r"));
    // Status, body bytes and every scripted header must come back exactly. Headers the fake adds
    // on its own are not checked.
    QCOMPARE(result.status, reply.status);
    QCOMPARE(result.body, reply.body);
    for (const auto &[name, value] : reply.headers)
        QCOMPARE(result.reply->rawHeader(name), value);
}

void TestFakes::delaysTheAnswer() {
    FakeService service;
    QVERIFY(service.listen());
    service.route("/slow", Reply::withBody("late").delayed(300));
    QElapsedTimer clock;
    clock.start();
    const Result result = send(m_nam, "GET", service.url("/slow"));
    // 290 rather than 300 leaves ten milliseconds of slack for timer coarseness. The body must
    // still arrive after the wait.
    QVERIFY(clock.elapsed() >= 290);
    QCOMPARE(result.body, QByteArray("late"));
}

void TestFakes::unknownPathAndMethod() {
    FakeService service;
    QVERIFY(service.listen());
    service.route("POST", "/only-post", Reply::withBody("ok"));
    // A path with no route gives 404. A routed path asked with another method gives 405, and only
    // the routed method gets the reply.
    QCOMPARE(send(m_nam, "GET", service.url("/nothing")).status, 404);
    QCOMPARE(send(m_nam, "GET", service.url("/only-post")).status, 405);
    QCOMPARE(send(m_nam, "POST", service.url("/only-post"), "a=1").status, 200);
    // All three requests are recorded, including the two that matched no route.
    QCOMPARE(service.requestCount(), 3);
}

void TestFakes::sequenceRepeatsItsLastAnswer() {
    FakeService service;
    QVERIFY(service.listen());
    // Each request takes the next reply in order. Once the list is used up, every further request
    // gets the last one again, so the fourth request also reads "third".
    service.routeSequence("/s", {Reply::withStatus(500), Reply::withBody("second"), Reply::withBody("third")});
    QCOMPARE(send(m_nam, "GET", service.url("/s")).status, 500);
    QCOMPARE(send(m_nam, "GET", service.url("/s")).body, QByteArray("second"));
    QCOMPARE(send(m_nam, "GET", service.url("/s")).body, QByteArray("third"));
    QCOMPARE(send(m_nam, "GET", service.url("/s")).body, QByteArray("third"));
}

// A large body arrives in many reads, and keep-alive puts the next request on the same connection:
// the raw log must still pair each request with its own target and body.
void TestFakes::keepsRequestsApartOnOneConnection() {
    FakeService service;
    QVERIFY(service.listen());
    // The handler answers with the size of the body it was given, so each response shows which
    // body the fake paired with that request.
    service.route("/up",
                  [](const fakes::RecordedRequest &r) { return Reply::withBody(QByteArray::number(r.body.size())); });
    QByteArray big(1 << 20, 'x');
    // A CRLF pair inside the 1 MiB body checks that the fake counts body bytes by Content-Length
    // instead of stopping at a line break.
    big[12345] = '\r';
    big[12346] = '\n';
    QCOMPARE(send(m_nam, "POST", service.url("/up?n=1"), big).body, QByteArray::number(big.size()));
    QCOMPARE(send(m_nam, "POST", service.url("/up?n=2"), "small").body, QByteArray("5"));
    // A GET without a body must get "0": no leftover bytes of the earlier requests may be counted
    // as its body.
    QCOMPARE(send(m_nam, "GET", service.url("/up?n=3")).body, QByteArray("0"));
    // requests() matches on the path alone, so all three targets, with their different queries,
    // fall under "/up".
    const auto requests = service.requests("/up");
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests.at(0).target, QByteArray("/up?n=1"));
    QCOMPARE(requests.at(0).body, big);
    QCOMPARE(requests.at(1).body, QByteArray("small"));
    QCOMPARE(requests.at(2).method, QByteArray("GET"));
}

void TestFakes::droppedRequestsFailOnceEach_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::newRow("GET") << QByteArray("GET");
    QTest::newRow("POST") << QByteArray("POST");
}

// Each dropped request must be exactly one failed attempt at the client, every time.
void TestFakes::droppedRequestsFailOnceEach() {
    QFETCH(QByteArray, method);
    FakeService service;
    QVERIFY(service.listen());
    service.route("/d", Reply::withBody("fine"));
    // Repeated twenty times on the same shared manager, so every round starts after the earlier
    // rounds' drops and successes on it.
    for (int round = 0; round < 20; ++round) {
        // Cleared every round, so requests("/d") holds only this round's three attempts.
        service.clearRequests();
        // The next two requests are dropped. The test expects each to surface as
        // UnknownContentError and the third to get the routed reply.
        service.dropRequests(2);
        QCOMPARE(send(m_nam, method, service.url("/d"), "a=1").error, QNetworkReply::UnknownContentError);
        QCOMPARE(send(m_nam, method, service.url("/d"), "a=1").error, QNetworkReply::UnknownContentError);
        const Result third = send(m_nam, method, service.url("/d"), "a=1");
        QCOMPARE(third.error, QNetworkReply::NoError);
        QCOMPARE(third.body, QByteArray("fine"));
        const auto requests = service.requests("/d");
        QCOMPARE(requests.size(), 3);
        // Exactly three requests are recorded, the first two marked dropped. A client that re-sent
        // a dropped request would add a fourth and fail the size check.
        QVERIFY(requests.at(0).dropped && requests.at(1).dropped && !requests.at(2).dropped);
        QCOMPARE(requests.at(0).method, method);
    }
}

void TestFakes::servesRanges_data() {
    // Columns give: whether the file is served with range support; the Range header sent (empty
    // means none); the expected status and Content-Range; and the slice of the 1000-byte file that
    // the body must equal.
    QTest::addColumn<bool>("ranges");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentRange");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("length");
    QTest::newRow("no Range") << true << QByteArray() << 200 << QByteArray() << 0 << 1000;
    QTest::newRow("a-b") << true << QByteArray("bytes=0-99") << 206 << QByteArray("bytes 0-99/1000") << 0 << 100;
    QTest::newRow("a-") << true << QByteArray("bytes=900-") << 206 << QByteArray("bytes 900-999/1000") << 900 << 100;
    // A suffix of 10 takes the last 10 bytes: 1000 - 10 = 990, up to 999.
    QTest::newRow("-n suffix") << true << QByteArray("bytes=-10") << 206 << QByteArray("bytes 990-999/1000") << 990
                               << 10;
    // A suffix longer than the file clamps to the whole file but still answers 206 with a
    // Content-Range.
    QTest::newRow("suffix longer than file")
        << true << QByteArray("bytes=-5000") << 206 << QByteArray("bytes 0-999/1000") << 0 << 1000;
    // The end is clamped to the last byte, 999, so 990-5000 yields ten bytes.
    QTest::newRow("end clamped") << true << QByteArray("bytes=990-5000") << 206 << QByteArray("bytes 990-999/1000")
                                 << 990 << 10;
    QTest::newRow("past the end") << true << QByteArray("bytes=1000-") << 416 << QByteArray("bytes */1000") << 0 << 0;
    QTest::newRow("empty suffix") << true << QByteArray("bytes=-0") << 416 << QByteArray("bytes */1000") << 0 << 0;
    // A list of several ranges is not split into parts. The whole file comes back as a plain 200
    // with no Content-Range.
    QTest::newRow("several ranges: whole") << true << QByteArray("bytes=0-1,5-6") << 200 << QByteArray() << 0 << 1000;
    // With range support off, the Range header is ignored and no Accept-Ranges header is sent.
    QTest::newRow("plain ignores Range") << false << QByteArray("bytes=0-99") << 200 << QByteArray() << 0 << 1000;
}

void TestFakes::servesRanges() {
    QFETCH(bool, ranges);
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(QByteArray, contentRange);
    QFETCH(int, first);
    QFETCH(int, length);
    QByteArray data(1000, Qt::Uninitialized);
    // i * 7 % 251 repeats only every 251 bytes, since 7 and 251 share no factor. A slice taken
    // from the wrong offset therefore shows up as different bytes.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 % 251);
    FakeService service;
    QVERIFY(service.listen());
    service.serveFile("/clip.mp4", data, ranges);
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!range.isEmpty())
        headers.append({"Range", range});
    const Result result = send(m_nam, "GET", service.url("/clip.mp4"), {}, headers);
    QCOMPARE(result.status, status);
    QCOMPARE(result.reply->rawHeader("Content-Range"), contentRange);
    QCOMPARE(result.reply->rawHeader("Accept-Ranges"), ranges ? QByteArray("bytes") : QByteArray());
    // 416 answers are compared on neither body nor Content-Type.
    if (status != 416)
        QCOMPARE(result.body, data.mid(first, length));
    if (status != 416)
        QCOMPARE(result.reply->rawHeader("Content-Type"), QByteArray("video/mp4"));
}

void TestFakes::mediaSampleServesDirectory() {
    QTemporaryDir dir;
    // A name with a space checks that the escaped "%20" in the request path is decoded before the
    // file is looked up.
    QFile file(dir.filePath(QStringLiteral("my clip.mp4")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(50, 'v'));
    file.close();
    FakeService service;
    QVERIFY(service.listen());
    fakes::setupMediaService(service, {dir.path(), {}, {}});
    // The "/range/" prefix honours Range: bytes=40- of the 50-byte file gives the last ten bytes
    // with 206.
    const Result ranged = send(m_nam, "GET", service.url("/range/my%20clip.mp4"), {}, {{"Range", "bytes=40-"}});
    QCOMPARE(ranged.status, 206);
    QCOMPARE(ranged.body, QByteArray(10, 'v'));
    // The "/plain/" prefix serves the same file whole and ignores the Range header.
    QCOMPARE(send(m_nam, "GET", service.url("/plain/my%20clip.mp4"), {}, {{"Range", "bytes=40-"}}).body.size(), 50);
}

void TestFakes::serverThreadAnswersOffTheCallingThread() {
    fakes::ServerThread server;
    QVERIFY(server.isListening());
    QThread *answeredOn = nullptr;
    // The handler notes the thread it runs on. That thread must be the server's, since this thread
    // is blocked in the raw exchange at the time.
    server.service().route("/where", [&answeredOn](const fakes::RecordedRequest &) {
        answeredOn = QThread::currentThread();
        return Reply::withBody("here");
    });
    // Blocking this thread must not stall the answer.
    const QByteArray answer = exchangeRaw(server.service().port(), "GET /where HTTP/1.1\r\nHost: x\r\n\r\n");
    QVERIFY(answer.endsWith("here"));
    QVERIFY(answeredOn != nullptr);
    QVERIFY(answeredOn != QThread::currentThread());
    // waitForRequests confirms, within the patience time, that the request also reached the fake's
    // log.
    QVERIFY(server.service().waitForRequests(1, kPatienceMs));
}

// Runs the tests with a QCoreApplication and no GUI. The moc include follows because TestFakes is
// declared with Q_OBJECT in this file.
QTEST_GUILESS_MAIN(TestFakes)
#include "tst_fakes.moc"

// The run script writes the app's configuration once "ready" arrives: every service must be listed
// before it, listening on loopback.
void TestFakes::sampleRunListsEveryServiceBeforeReady() {
    // The expected order of the service lines is the order sampleServices() gives.
    QStringList names;
    for (const fakes::SampleService &service : fakes::sampleServices())
        names << service.name;
    QProcess process;
    const QStringList lines = startSampleServiceLines(process);
    stop(process);
    // "ready" must be the last line. startSampleServiceLines stops at it, so nothing printed after
    // it is seen.
    QCOMPARE(lines.value(lines.size() - 1), QStringLiteral("ready"));
    const QList<QPair<QString, QString>> settings = fakes::sampleSettings();
    // One line per service, one per setting, plus "ready". With three services and two settings
    // that is six lines.
    QCOMPARE(lines.size(), names.size() + settings.size() + 1);
    for (int i = 0; i < names.size(); ++i) {
        const QStringList parts = lines[i].split(QLatin1Char(' '));
        QCOMPARE(parts.value(0), names[i]);
        const QUrl url(parts.value(1));
        // Each service must listen on loopback on a real port: the requested 0 replaced by the
        // port actually bound.
        QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
        QVERIFY(url.port() > 0);
    }
    // Settings follow the services, each as "setting key value", in the order sampleSettings()
    // gives.
    for (int i = 0; i < settings.size(); ++i)
        QCOMPARE(lines[names.size() + i], QStringLiteral("setting %1 %2").arg(settings[i].first, settings[i].second));
}

// A login kept in a real keyring must outlive a restart of the sample run, as it does with the real
// host; an expired token stays refused after a restart too.
void TestFakes::sampleWebshareKeepsItsTokensAcrossRuns() {
    QTemporaryDir state;
    QVERIFY(state.isValid());
    // The state lives in a subdirectory of the temporary one, so each run of the sample reads and
    // writes its tokens under "kept".
    const QStringList withState{QStringLiteral("--state-dir"), state.filePath(QStringLiteral("kept"))};
    QNetworkAccessManager nam;
    // Posts a form to a path resolved against a service's base URL and returns only the body.
    const auto post = [&nam](const QUrl &base, const char *path, const QByteArray &form) {
        return send(nam, "POST", base.resolved(QUrl(QString::fromLatin1(path))), form,
                    {{"Content-Type", "application/x-www-form-urlencoded"}})
            .body;
    };
    // Asks for the account behind a token. In these checks, "<vip_days>" in the answer means the
    // token was accepted, and "<status>FATAL</status>" means it was refused.
    const auto accountOf = [&post](const QUrl &base, const QByteArray &token) {
        return post(base, "/api/user_data/", "device_uuid=D&wst=" + token);
    };

    QProcess first;
    QUrl webshare = startSampleServices(first, withState).value(QStringLiteral("webshare"));
    QVERIFY(webshare.isValid());
    // The sample account "demo" with the hash of its password "demo".
    const QByteArray login = post(webshare, "/api/login/",
                                  "keep_logged_in=1&password=be5d2ba194c42a1da25856b1d45c40d700be3dbb"
                                  "&username_or_email=demo");
    // The 7 skips "<token>" itself. Example: "<token>ab</token>" at offset 0 gives at = 7 and a
    // length of 9 - 7 = 2, so the token is "ab".
    const qsizetype at = login.indexOf("<token>") + 7;
    const QByteArray token = login.mid(at, login.indexOf("</token>") - at);
    QVERIFY2(!token.isEmpty(), login.constData());
    // A second login adds a second token, and that is the one that later survives alone.
    const QByteArray secondLogin = post(webshare, "/api/login/",
                                        "keep_logged_in=1&password=be5d2ba194c42a1da25856b1d45c40d700be3dbb"
                                        "&username_or_email=demo");
    QVERIFY(secondLogin.contains("<token>"));
    QVERIFY(accountOf(webshare, token).contains("<vip_days>"));
    stop(first);
    const QFile kept(state.filePath(QStringLiteral("kept/webshare-tokens.json")));
    // Neither group nor others may read the token file.
    QCOMPARE(kept.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    QProcess second;
    webshare = startSampleServices(second, withState).value(QStringLiteral("webshare"));
    QVERIFY(webshare.isValid());
    // The token from the first run is accepted by a fresh process that reads the same state.
    QVERIFY(accountOf(webshare, token).contains("<vip_days>"));
    // Expiring by "wst" reports one token expired: the first one only.
    QVERIFY(post(webshare, "/sample/expire_token/", "wst=" + token).contains("<count>1</count>"));
    QVERIFY(accountOf(webshare, token).contains("<status>FATAL</status>"));
    stop(second);

    // Only the expired one is gone; without "wst" every token goes.
    QProcess third;
    webshare = startSampleServices(third, withState).value(QStringLiteral("webshare"));
    QVERIFY(accountOf(webshare, token).contains("<status>FATAL</status>"));
    // The count of 1 shows that exactly the second login's token survived both restarts, while the
    // expired first token did not come back.
    QVERIFY(post(webshare, "/sample/expire_token/", {}).contains("<count>1</count>"));
    stop(third);
}

// The sample Webshare replaces its token file whole and makes it owner-only: through a symbolic link
// that would rewrite, and take the access from, whatever file the link points at. A token file that
// is a link, from the start or put there later, is neither read nor written, and the log says so once.
void TestFakes::sampleWebshareRefusesALinkedTokenFile_data() {
    QTest::addColumn<bool>("linkedFromTheStart");
    QTest::newRow("a link from the start") << true;
    QTest::newRow("a link put there later") << false;
}
void TestFakes::sampleWebshareRefusesALinkedTokenFile() {
    QFETCH(bool, linkedFromTheStart);
    QTemporaryDir state;
    QVERIFY(state.isValid());
    const QString target = state.filePath(QStringLiteral("elsewhere.json"));
    const QString tokens = state.filePath(QStringLiteral("webshare-tokens.json"));
    const QByteArray original = "{\"theirs\": \"not the sample's\"}\n";
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    // The target's permissions, like its contents, are recorded here so both can be compared after
    // the logins.
    const QFileDevice::Permissions permissions = QFile::permissions(target);

    // Static because the handler must be a plain function pointer, which a capturing lambda cannot
    // be. It is cleared so messages from an earlier row do not count.
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { messages << m; });
    FakeService service;
    QVERIFY(service.listen());
    fakes::FakeWebshare webshare(service);
    webshare.addAccount({QStringLiteral("demo"),
                         {},
                         QStringLiteral("Dm3xQ9aZ"),
                         QStringLiteral("be5d2ba194c42a1da25856b1d45c40d700be3dbb")});
    if (linkedFromTheStart) {
        QVERIFY(QFile::link(target, tokens));
        // keepTokensIn refuses a path that is already a link.
        QVERIFY(!webshare.keepTokensIn(tokens));
    } else {
        // Here the file starts out plain and is accepted. It is then swapped for a link before any
        // login writes to it.
        QVERIFY(webshare.keepTokensIn(tokens));
        QVERIFY(QFile::remove(tokens));
        QVERIFY(QFile::link(target, tokens));
    }
    // Two logins, each of which would write tokens, while the log must name the link only once.
    for (int i = 0; i < 2; ++i) {
        const Result login = send(m_nam, "POST", service.url(QStringLiteral("/api/login/")),
                                  "password=be5d2ba194c42a1da25856b1d45c40d700be3dbb&username_or_email=demo",
                                  {{"Content-Type", "application/x-www-form-urlencoded"}});
        // Logins still succeed; only keeping the tokens is refused.
        QVERIFY2(login.body.contains("<token>"), login.body.constData());
    }
    qInstallMessageHandler(previous);

    // The link is left in place, not replaced by a new regular file.
    QVERIFY(QFileInfo(tokens).isSymLink());
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), original);
    QCOMPARE(QFile::permissions(target), permissions);
    // Exactly one collected message mentions "symbolic link".
    QCOMPARE(messages.filter(QStringLiteral("symbolic link")).size(), 1);
}

// The run script's configuration (scripts/sample-config.sh), read back by the app's own reader:
// every sample service and setting, each section once, and a viewer's own file kept as written with
// what it sets winning over the sample.
void TestFakes::sampleRunConfigurationIsReadAsMeant_data() {
    QTest::addColumn<QByteArray>("userFile"); // empty: none
    QTest::newRow("no file of the viewer's") << QByteArray();
    // The viewer's file sets one sample service, one sample setting and one key of its own. It has
    // a leading comment and spacing that must survive verbatim.
    QTest::newRow("the viewer's own") << QByteArray(
        "; the viewer's own\n[services]\ncatalogue = https://catalogue.example.org\n"
        "[secrets]\ngitlabToken=the-viewers-token\n[trailer]\nextractor=/opt/yt-dlp");
}
void TestFakes::sampleRunConfigurationIsReadAsMeant() {
    QFETCH(QByteArray, userFile);
    QTemporaryDir dir;
    QProcess process;
    // The lines the sample prints, "ready" included, become the script's input, as in a real run.
    const QStringList lines = startSampleServiceLines(process);
    stop(process);
    QVERIFY(lines.contains(QStringLiteral("ready")));
    QFile services(dir.filePath(QStringLiteral("services.txt")));
    QVERIFY(services.open(QIODevice::WriteOnly));
    // Joined with newlines and ended with one, so the last line is complete.
    services.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    services.close();
    QFile user(dir.filePath(QStringLiteral("user.ini")));
    // With no file of the viewer's, the path is still passed to the script, but nothing is created
    // there.
    if (!userFile.isEmpty()) {
        QVERIFY(user.open(QIODevice::WriteOnly));
        user.write(userFile);
        user.close();
    }
    QProcess script;
    script.start(QStringLiteral("bash"),
                 {QStringLiteral(TAVIO_SOURCE_DIR "/scripts/sample-config.sh"), services.fileName(), user.fileName()});
    QVERIFY(script.waitForFinished(kPatienceMs));
    QCOMPARE(script.exitCode(), 0);
    const QByteArray written = script.readAllStandardOutput();
    const QString path = dir.filePath(QStringLiteral("tavio.ini"));
    QFile ini(path);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(written);
    ini.close();
    // TAVIO_CONFIG points the app's reader at the written file. The variable stays set for the
    // rest of the process.
    qputenv("TAVIO_CONFIG", path.toUtf8());

    QStringList sections;
    // Every trimmed line starting with "[" is a section header. The set must be as large as the
    // list, so no section appears twice, even when the viewer's file already has [services] and
    // [secrets].
    for (const QByteArray &line : written.split('\n')) {
        if (line.trimmed().startsWith('['))
            sections << QString::fromUtf8(line.trimmed());
    }
    QCOMPARE(QSet<QString>(sections.begin(), sections.end()).size(), sections.size());
    const bool own = !userFile.isEmpty();
    if (own)
        QVERIFY(written.startsWith("; the viewer's own\n[services]\ncatalogue = https://catalogue.example.org\n"));
    for (const QString &line : lines) {
        const QStringList parts = line.split(QLatin1Char(' '));
        // Service lines only: "ready" has one part, and setting lines are excluded by their first
        // word.
        if (parts.size() == 2 && parts[0] != QLatin1String("setting")) {
            // The viewer's catalogue address wins over the sample's. Every other service keeps the
            // URL the sample printed.
            const QUrl expected(own && parts[0] == QLatin1String("catalogue")
                                    ? QStringLiteral("https://catalogue.example.org")
                                    : parts[1]);
            QCOMPARE(platform::Config::serviceBase(parts[0]), expected);
        }
    }
    for (const auto &[key, value] : fakes::sampleSettings()) {
        // Only secrets/gitlabToken is overridden by the viewer's file. Every other sample setting
        // must read back as the sample gave it.
        const bool overridden = own && key == QLatin1String("secrets/gitlabToken");
        QCOMPARE(platform::Config::value(key), overridden ? QStringLiteral("the-viewers-token") : value);
    }
    // A key that only the viewer's file sets must come through as well.
    if (own)
        QCOMPARE(platform::Config::value(QStringLiteral("trailer/extractor")), QStringLiteral("/opt/yt-dlp"));
}
