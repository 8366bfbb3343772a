#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <functional>
#include <memory>

namespace fakes {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One request as it arrived, taken from the raw bytes on the wire (nothing decoded or normalised),
// so a test can check exactly how the client escaped its path and query ("%2C", "%2F", "+").
struct RecordedRequest {
    QByteArray method;
    QByteArray target;  // the request target as sent: "/api/media/x?a=1&b=c%2Cd"
    HeaderList headers; // in the order sent, names as sent
    QByteArray body;
    bool dropped = false; // answered with an unreadable body and closed (see FakeService::dropRequests)

    QByteArray path() const;  // target before "?", still percent-encoded
    QByteArray query() const; // target after "?", still percent-encoded; empty without one
    // The query as decoded (key, value) pairs in wire order; "+" stays "+".
    QList<QPair<QString, QString>> queryItems() const;
    // Header value by case-insensitive name; the first one when repeated, empty when missing.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

// A scripted answer: status, headers and body bytes exactly as given (invalid UTF-8, empty, a blank
// before "[" all go out unchanged), optionally after a delay. Content-Length is added by the service.
struct Reply {
    int status = 200;
    HeaderList headers;
    QByteArray body;
    int delayMs = 0;
    int bytesPerSecond = 0; // > 0: the body goes out at about this rate, in small slices
    // How the answer ends. Cut and Stall announce the whole body's Content-Length but send only its
    // first `sentBytes`: Cut then closes the connection (a transfer dropped mid-answer), Stall keeps
    // it open and sends nothing more (an answer that never finishes, until the client times out).
    // Unanswered sends nothing at all and closes the connection.
    enum class Ending { Complete, Cut, Stall, Unanswered };
    Ending ending = Ending::Complete;
    qsizetype sentBytes = 0;
    bool unframed = false; // no Content-Length: the body ends where the service closes the connection

    static Reply withBody(QByteArray body, QByteArray contentType = QByteArrayLiteral("application/json"),
                          int status = 200);
    static Reply withStatus(int status, QByteArray body = {});
    Reply &header(const QByteArray &name, const QByteArray &value);
    Reply &delayed(int ms);
    Reply &paced(int bytesPerSecond);
    Reply &cutAfter(qsizetype bytes);
    Reply &stallAfter(qsizetype bytes);
    Reply &unanswered();
    Reply &withoutLength();
};

using Handler = std::function<Reply(const RecordedRequest &)>;

// A fault laid over the answers a service's routes give (FakeService::injectFault).
enum class Fault {
    None,
    DroppedMidAnswer,  // the status line, headers and half the body, then the connection closes
    ServerErrorHtml,   // 500 with an HTML error page instead of the answer
    TruncatedBody,     // the answer's status with the first half of its body (a matching Content-Length)
    NeverFinishes,     // the status line, headers and half the body, then nothing: the client must time out
    InvalidUtf8,       // the answer with two bytes that are no UTF-8 put into its first text
    HugeBody,          // 200 with a 10 MB body of the answer's format (JSON, XML, HTML or bytes) that is no answer
    RedirectElsewhere, // a redirect to the same target on another service (FakeService::redirectElsewhere)
    ClosedUnanswered,  // the request is read, and the connection closed without a byte of answer
    Trickles,          // the answer's body at about 100 bytes a second: never a pause long enough to time out
};
// The answer `reply` becomes under `fault`.
Reply withFault(Reply reply, Fault fault);

class HttpFrontend;

// A fake HTTP/1.1 service on 127.0.0.1 for tests and for the local sample run. Routes match the raw
// path exactly as sent (percent-encoding included) and optionally the method; anything else gets 404.
// Every request is recorded. Configuration and inspection may be called from any thread; the
// service answers on the thread it lives on (see ServerThread).
class FakeService : public QObject {
    Q_OBJECT
public:
    explicit FakeService(QObject *parent = nullptr);
    ~FakeService() override;

    // Listens on 127.0.0.1; port 0 takes an ephemeral port. Call on the service's own thread.
    bool listen(quint16 port = 0);
    quint16 port() const;
    QUrl baseUrl() const;                  // "http://127.0.0.1:<port>"
    QUrl url(const QString &target) const; // baseUrl + target, target kept as given (already encoded)
    // "http://127.0.0.1:<port>" of a port nothing listens on: connecting is refused.
    static QUrl refusingUrl();

    void route(const QByteArray &path, const Reply &reply);
    void route(const QByteArray &method, const QByteArray &path, const Reply &reply);
    void route(const QByteArray &path, Handler handler);
    void route(const QByteArray &method, const QByteArray &path, Handler handler);
    // Successive answers for one path; the last one repeats.
    void routeSequence(const QByteArray &path, QList<Reply> replies);
    void removeRoute(const QByteArray &path);

    // A static file (GET and HEAD). With ranges it honours "Range: bytes=a-b", "a-" and "-n" with
    // 206, Content-Range and Accept-Ranges, and answers 416 outside the file; without, it always
    // sends the whole file with 200 and no Accept-Ranges (as simple file servers do).
    void serveFile(const QByteArray &path, QByteArray data, bool ranges = true,
                   QByteArray contentType = QByteArrayLiteral("video/mp4"));
    bool serveFileFrom(const QByteArray &path, const QString &filePath, bool ranges = true,
                       QByteArray contentType = QByteArrayLiteral("video/mp4"));

    // The next n requests fail at the client below HTTP: the service reads and records each
    // (dropped = true), answers with a body the client cannot read (corrupt gzip) and closes the
    // connection, so the client sees exactly one transport failure per request. A connection simply
    // closed unanswered will not do: QNetworkAccessManager then sometimes re-sends an idempotent
    // request on its own, which would blur how often the client itself sent.
    void dropRequests(int n);
    // Every later answer for the raw path (every path when empty) comes with `fault`, until the fault
    // is set back to Fault::None (for the same path, or with an empty path for all).
    void injectFault(Fault fault, const QByteArray &path = {});
    // Fault::RedirectElsewhere: every later answer for the raw path (every path when empty) redirects
    // with `status` to the same target under `elsewhere`, another service's base URL.
    void redirectElsewhere(const QUrl &elsewhere, int status, const QByteArray &path = {});
    // Every later answer, a fault's included, leaves `ms` later than it would (on top of its own
    // delay), until set back to 0: a server as slow as a stalled machine, on any machine.
    void delayAnswers(int ms);

    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requests(const QByteArray &path) const; // by raw path
    RecordedRequest lastRequest() const;                           // empty when none
    int hits(const QByteArray &path) const;                        // requests for the raw path, dropped ones included
    int requestCount() const;
    void clearRequests();

    // Spins the calling thread's event loop until n requests have been recorded or the time is up.
    bool waitForRequests(int n, int timeoutMs = 5000) const;
    // Requests answered so far: a dropped one with its unreadable answer, a delayed one once its delay
    // is over (also when the client has left meanwhile). Cleared with the requests. The wait spins the
    // calling thread's event loop until n have been answered or the time is up.
    int answerCount() const;
    bool waitForAnswers(int n, int timeoutMs = 5000) const;

Q_SIGNALS:
    void requestReceived(const fakes::RecordedRequest &request);

private:
    friend class HttpFrontend;
    struct Route {
        QByteArray method; // empty: any
        Handler handler;
    };
    // Called by the front end on the service's thread.
    enum class Decision { Answer, Drop };
    Decision record(const RecordedRequest &request);
    Reply answer(const RecordedRequest &request);
    void noteAnswered();

    mutable QMutex m_mutex;
    QHash<QByteArray, QList<Route>> m_routes;
    QList<RecordedRequest> m_requests;
    int m_dropsLeft = 0;
    int m_answers = 0;
    Fault m_fault = Fault::None;       // on every path
    QHash<QByteArray, Fault> m_faults; // on one path each
    QUrl m_elsewhere;                  // where Fault::RedirectElsewhere points
    int m_redirectStatus = 302;
    int m_lateByMs = 0; // delayAnswers
    quint16 m_port = 0;
    HttpFrontend *m_frontend = nullptr;
};

} // namespace fakes

Q_DECLARE_METATYPE(fakes::RecordedRequest)
