/*
 * Runs a scriptable HTTP server on the local host for tests. RecordingTcpServer accepts each
 * connection and attaches a RawRequestStream that peeks the raw bytes before QAbstractHttpServer
 * reads them. HttpFrontend::handleRequest then takes the matching raw request and passes it to
 * FakeService::record, which logs it and may drop it, and then to FakeService::answer. answer()
 * picks the route handler and applies per-path or global faults, redirects and extra delay.
 * writeReply puts the bytes on the wire by hand, so pacing, cuts, stalls and exact headers stay
 * under control. Routes, the request log, counters and fault settings share one mutex, and
 * handlers always run with it released.
 */
#include "tests/fakes/FakeService.h"

#include "platform/testing/Recorder.h"

#include <QAbstractHttpServer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <optional>

namespace fakes {

namespace {

// Any status without its own case gets the generic phrase, e.g. 418 is sent as "HTTP/1.1 418
// Status".
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Case-insensitive, and the first match wins. An absent header and an empty one both give an empty
// value, which is why hasHeaderIn exists.
QByteArray headerOf(const HeaderList &headers, const QByteArray &name) {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool hasHeaderIn(const HeaderList &headers, const QByteArray &name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// Splits the byte stream of one connection into requests as they were sent. QHttpServerRequest only
// offers the target as a parsed QUrl, which normalises escapes; tests need the bytes themselves.
class RawRequestStream : public QObject {
public:
    // Parented to the socket so that it dies with the connection. The object name is what
    // handleRequest looks up to find it among the socket's children.
    explicit RawRequestStream(QObject *socket) : QObject(socket) { setObjectName(name()); }
    static QString name() { return QStringLiteral("fakes-raw-request-stream"); }

    // A single read can carry several pipelined requests, so parsing repeats until one is
    // incomplete.
    void feed(const QByteArray &bytes) {
        m_buffer += bytes;
        while (parseOne()) {
        }
    }
    // Requests come out in the order they arrived, which matches the order in which the HTTP
    // server hands them on.
    std::optional<RecordedRequest> take() {
        if (m_complete.isEmpty())
            return std::nullopt;
        return m_complete.takeFirst();
    }

private:
    // Returns false without consuming anything when the request is not fully buffered, so the next
    // feed() starts parsing it again from its first byte.
    bool parseOne() {
        const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return false;
        RecordedRequest request;
        // The head is split on LF only. The request line is trimmed, and header lines lose their
        // trailing CR below.
        const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).chopped(lines.at(i).endsWith('\r') ? 1 : 0);
            const qsizetype colon = line.indexOf(':');
            // Lines without a name before a colon are skipped.
            if (colon > 0)
                request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }
        qsizetype pos = headEnd + 4;
        // Chunked example: "5\r\nhello\r\n0\r\n\r\n" yields size 5 and body "hello", then size 0
        // ends the body, and the final CRLF is consumed as the empty trailer line.
        if (headerOf(request.headers, "Transfer-Encoding").toLower().contains("chunked")) {
            for (;;) {
                const qsizetype lineEnd = m_buffer.indexOf("\r\n", pos);
                if (lineEnd < 0)
                    return false;
                bool ok = false;
                const qsizetype size =
                    m_buffer.mid(pos, lineEnd - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
                if (!ok) { // not HTTP we can frame; give up on this connection's log
                    m_buffer.clear();
                    return false;
                }
                pos = lineEnd + 2;
                if (size == 0) {
                    const qsizetype trailerEnd = m_buffer.indexOf("\r\n", pos);
                    if (trailerEnd < 0)
                        return false;
                    pos = trailerEnd + 2;
                    break;
                }
                // The chunk data and its CRLF must both be buffered before anything is taken.
                if (m_buffer.size() < pos + size + 2)
                    return false;
                request.body += m_buffer.mid(pos, size);
                pos += size + 2;
            }
        } else {
            // A missing Content-Length gives 0, so a request without a length or chunking has an
            // empty body.
            const qsizetype length = headerOf(request.headers, "Content-Length").toLongLong();
            if (m_buffer.size() < pos + length)
                return false;
            request.body = m_buffer.mid(pos, length);
            pos += length;
        }
        // Only the bytes of this request are removed; the start of a following request stays
        // buffered.
        m_buffer.remove(0, pos);
        m_complete.append(request);
        return true;
    }

    QByteArray m_buffer;
    QList<RecordedRequest> m_complete;
};

// Hands every accepted socket to the HTTP server, after hooking the raw byte log in front of it.
class RecordingTcpServer : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    // The socket is created here rather than by QTcpServer so that the stream can be attached
    // before the HTTP server sees it.
    void incomingConnection(qintptr descriptor) override {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        auto *stream = new RawRequestStream(socket);
        // Connected before the HTTP server's own slot, so this sees the bytes before it reads them.
        connect(socket, &QTcpSocket::readyRead, stream,
                [socket, stream] { stream->feed(socket->peek(socket->bytesAvailable())); });
        addPendingConnection(socket);
    }
};

// Writes `body` from `offset` on in slices of 1/100 of the rate every 10 ms; stops when the client
// goes away.
void writePaced(QPointer<QTcpSocket> socket, QByteArray body, qsizetype offset, int bytesPerSecond, bool close) {
    // Both the QPointer and the socket's state are checked, so a destroyed or disconnected socket
    // ends the transfer quietly.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    // At least 1 byte per tick. For example rate 100 sends 1 byte every 10 ms, and rate 50 also
    // gives 1 byte, since 50 / 100 rounds down to 0.
    const qsizetype slice = std::max(1, bytesPerSecond / 100);
    socket->write(body.mid(offset, slice));
    offset += slice;
    if (offset >= body.size()) {
        if (close)
            socket->disconnectFromHost();
        return;
    }
    // The timer takes the socket as its context, so it never fires after the socket is deleted,
    // and the body moves into each next step rather than being copied.
    QTimer::singleShot(10, socket, [socket, body = std::move(body), offset, bytesPerSecond, close]() mutable {
        writePaced(socket, std::move(body), offset, bytesPerSecond, close);
    });
}

// Headers go out as they are given in the reply. Content-Length is added only when the reply has
// none and is framed, and it always counts the whole body, even when only part of it is sent.
void writeReply(QTcpSocket *socket, const QByteArray &method, const Reply &reply, bool close) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto &[name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    // Nothing at all is written: the client sees the connection close with no status line.
    if (reply.ending == Reply::Ending::Unanswered) {
        socket->disconnectFromHost();
        return;
    }
    // Without a length, the only end of the body a client can see is the close, so an unframed
    // reply always closes.
    close = close || reply.unframed;
    if (!hasHeaderIn(reply.headers, "Content-Length") && !reply.unframed)
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    // Cut and stall both announce the full body but send only sentBytes of it. A stall then leaves
    // the connection open. A HEAD request skips this branch and gets the headers alone.
    if (reply.ending != Reply::Ending::Complete && method != "HEAD") {
        socket->write(out + reply.body.left(reply.sentBytes));
        socket->flush();
        // The close comes well after the bytes, so the client is reading the answer when the
        // connection goes, as a transfer dropped mid-answer would.
        if (reply.ending == Reply::Ending::Cut)
            QTimer::singleShot(1000, socket, [socket] { socket->disconnectFromHost(); });
        return;
    }
    // Pacing applies to the body only; the status line and headers go out at once.
    if (reply.bytesPerSecond > 0 && method != "HEAD" && !reply.body.isEmpty()) {
        socket->write(out);
        writePaced(socket, reply.body, 0, reply.bytesPerSecond, close);
        return;
    }
    if (method != "HEAD")
        out += reply.body;
    socket->write(out);
    if (close)
        socket->disconnectFromHost();
}

Reply fileReply(const RecordedRequest &request, const QByteArray &data, bool ranges, const QByteArray &contentType) {
    if (request.method != "GET" && request.method != "HEAD")
        return Reply::withStatus(405);
    const qsizetype size = data.size();
    Reply whole{200, {{"Content-Type", contentType}}, data, 0, 0, Reply::Ending::Complete, 0};
    // Without range support no Accept-Ranges header is sent, so clients get no sign that ranges
    // might work.
    if (!ranges)
        return whole;
    whole.header("Accept-Ranges", "bytes");
    const QByteArray range = request.header("Range").trimmed();
    if (range.isEmpty())
        return whole;
    static const QRegularExpression pattern(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const auto match = pattern.match(QString::fromLatin1(range));
    if (!match.hasMatch() || (match.capturedLength(1) == 0 && match.capturedLength(2) == 0))
        return whole; // a form we do not serve (several ranges): send everything, as HTTP allows
    qint64 first = 0;
    qint64 last = size - 1;
    if (match.capturedLength(1) == 0) {
        const qint64 suffix = match.captured(2).toLongLong();
        if (suffix == 0)
            first = size; // unsatisfiable
        else
            first = std::max<qint64>(0, size - suffix);
    } else {
        first = match.captured(1).toLongLong();
        if (match.capturedLength(2) > 0)
            last = std::min<qint64>(match.captured(2).toLongLong(), size - 1);
        if (last < first && first < size)
            return whole; // an invalid range is ignored
    }
    // Also covers empty data, where any range is refused, because first is at least 0 and size is
    // 0.
    if (first >= size) {
        Reply refused = Reply::withStatus(416);
        refused.header("Accept-Ranges", "bytes").header("Content-Range", "bytes */" + QByteArray::number(size));
        return refused;
    }
    // The body is the inclusive slice first..last, e.g. 800..999 is 200 bytes.
    Reply part{206,
               {{"Content-Type", contentType}, {"Accept-Ranges", "bytes"}},
               data.mid(first, last - first + 1),
               0,
               0,
               Reply::Ending::Complete,
               0};
    part.header("Content-Range",
                "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' + QByteArray::number(size));
    return part;
}

} // namespace

// The HTTP server proper: QAbstractHttpServer parses and frames the requests; the answer bytes are
// written here so that delays, drops and exact headers stay under the script's control.
class HttpFrontend : public QAbstractHttpServer {
public:
    // Parented to the FakeService, so it and the listening TCP servers below it are destroyed with
    // the service.
    explicit HttpFrontend(FakeService *service) : QAbstractHttpServer(service), m_service(service) {}

protected:
    // Always returns true, so every request counts as handled. missingHandler is never reached for
    // routing, and unknown paths get the 404 from answer() instead.
    bool handleRequest(const QHttpServerRequest &parsed, QTcpSocket *socket) override {
        RecordedRequest request;
        auto *stream = dynamic_cast<RawRequestStream *>(
            socket->findChild<QObject *>(RawRequestStream::name(), Qt::FindDirectChildrenOnly));
        if (auto raw = stream ? stream->take() : std::nullopt) {
            request = *raw;
        } else { // not expected; fall back to the parsed form
            request.method =
                QByteArray(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(parsed.method())))
                    .toUpper();
            // The parsed URL re-encoded, which may differ from the bytes that were sent.
            request.target = parsed.url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
            request.headers = parsed.headers();
            request.body = parsed.body();
        }
        // The drop decision is taken while the request is recorded, so a dropped request still
        // appears in the log with dropped set.
        if (m_service->record(request) == FakeService::Decision::Drop) {
            // A complete answer whose gzip body is corrupt: the client has read it all before it fails,
            // so it never sends the request again on its own, however the events interleave.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Encoding: gzip\r\n"
                          "Content-Length: 16\r\nConnection: close\r\n\r\nnot gzip at all!");
            // Deferred to the next event loop turn so that the queued answer is written before the
            // close.
            QTimer::singleShot(0, socket, [socket] { socket->disconnectFromHost(); });
            m_service->noteAnswered();
            return true;
        }
        const Reply reply = m_service->answer(request);
        // Only an explicit "Connection: close" from the client closes after the answer; otherwise
        // the connection stays open for further requests.
        const bool close = request.header("Connection").toLower() == "close";
        if (reply.delayMs <= 0) {
            writeReply(socket, request.method, reply, close);
            m_service->noteAnswered();
        } else {
            const QByteArray method = request.method;
            // Counted when its time comes, also when the client has gone by then.
            QTimer::singleShot(reply.delayMs, this,
                               [service = m_service, socket = QPointer(socket), method, reply, close] {
                                   if (socket && socket->state() == QAbstractSocket::ConnectedState)
                                       writeReply(socket, method, reply, close);
                                   service->noteAnswered();
                               });
        }
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    FakeService *m_service;
};

// For example target "/a?b=1" gives path "/a" and query "b=1", and a target without '?' has an
// empty query.
QByteArray RecordedRequest::path() const {
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QByteArray RecordedRequest::query() const {
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

// Only %XX escapes are decoded; '+' stays a plus. For example "a=1&b&c=%20" gives (a, 1), (b,
// empty) and (c, space).
QList<QPair<QString, QString>> RecordedRequest::queryItems() const {
    QList<QPair<QString, QString>> items;
    if (query().isEmpty())
        return items;
    for (const QByteArray &pair : query().split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        items.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return items;
}

QByteArray RecordedRequest::header(const QByteArray &name) const {
    return headerOf(headers, name);
}

bool RecordedRequest::hasHeader(const QByteArray &name) const {
    return hasHeaderIn(headers, name);
}

// An empty content type adds no Content-Type header at all.
Reply Reply::withBody(QByteArray body, QByteArray contentType, int status) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    if (!contentType.isEmpty())
        reply.headers.append({"Content-Type", std::move(contentType)});
    return reply;
}

Reply Reply::withStatus(int status, QByteArray body) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

// Appends without replacing, so the same name can be sent twice. Each builder returns the reply so
// calls chain, and for cutAfter, stallAfter and unanswered the last call sets the ending.
Reply &Reply::header(const QByteArray &name, const QByteArray &value) {
    headers.append({name, value});
    return *this;
}

Reply &Reply::delayed(int ms) {
    delayMs = ms;
    return *this;
}

Reply &Reply::paced(int rate) {
    bytesPerSecond = rate;
    return *this;
}

Reply &Reply::cutAfter(qsizetype bytes) {
    ending = Ending::Cut;
    sentBytes = bytes;
    return *this;
}

Reply &Reply::stallAfter(qsizetype bytes) {
    ending = Ending::Stall;
    sentBytes = bytes;
    return *this;
}

Reply &Reply::unanswered() {
    ending = Ending::Unanswered;
    return *this;
}

Reply &Reply::withoutLength() {
    unframed = true;
    return *this;
}

// Registering the type lets requestReceived be delivered through queued connections across
// threads.
FakeService::FakeService(QObject *parent) : QObject(parent), m_frontend(new HttpFrontend(this)) {
    qRegisterMetaType<fakes::RecordedRequest>();
}

FakeService::~FakeService() = default;

// Port 0 lets the system pick a free port, and port() then reports the one chosen. On failure the
// port stays as it was and nothing is bound.
bool FakeService::listen(quint16 port) {
    auto *tcp = new RecordingTcpServer(m_frontend);
    if (!tcp->listen(QHostAddress::LocalHost, port)) {
        qWarning("fake service: cannot listen on 127.0.0.1:%u: %s", port, qPrintable(tcp->errorString()));
        delete tcp;
        return false;
    }
    m_frontend->bind(tcp);
    QMutexLocker lock(&m_mutex);
    m_port = tcp->serverPort();
    return true;
}

quint16 FakeService::port() const {
    QMutexLocker lock(&m_mutex);
    return m_port;
}

QUrl FakeService::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

// `target` is appended as raw bytes, so it must already be percent-encoded. StrictMode leaves a
// bad escape producing an invalid URL rather than a silently repaired one.
QUrl FakeService::url(const QString &target) const {
    return QUrl::fromEncoded(baseUrl().toEncoded() + target.toUtf8(), QUrl::StrictMode);
}

// The port was bound and released by the time this returns, so a connection to it is refused while
// nothing else listens there.
QUrl FakeService::refusingUrl() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

void FakeService::route(const QByteArray &path, const Reply &reply) {
    route(QByteArray(), path, reply);
}

// Every request gets a copy of this same reply.
void FakeService::route(const QByteArray &method, const QByteArray &path, const Reply &reply) {
    route(method, path, [reply](const RecordedRequest &) { return reply; });
}

void FakeService::route(const QByteArray &path, Handler handler) {
    route(QByteArray(), path, std::move(handler));
}

// Each path holds at most one handler per method. An empty method handles any method that has no
// handler of its own.
void FakeService::route(const QByteArray &method, const QByteArray &path, Handler handler) {
    QMutexLocker lock(&m_mutex);
    auto &routes = m_routes[path];
    routes.erase(std::remove_if(routes.begin(), routes.end(), [&](const Route &r) { return r.method == method; }),
                 routes.end());
    routes.append(Route{method, std::move(handler)});
}

// Replies go out in order and the last repeats: with [A, B] the requests get A, B, B, B and so on.
// The counter is shared by all copies of the handler.
void FakeService::routeSequence(const QByteArray &path, QList<Reply> replies) {
    Q_ASSERT(!replies.isEmpty());
    auto next = std::make_shared<qsizetype>(0);
    route(path, [replies = std::move(replies), next](const RecordedRequest &) {
        const Reply reply = replies.at(std::min(*next, replies.size() - 1));
        ++*next;
        return reply;
    });
}

// Removes every method's handler for the path, so later requests to it get 404.
void FakeService::removeRoute(const QByteArray &path) {
    QMutexLocker lock(&m_mutex);
    m_routes.remove(path);
}

// Routed for all methods, so that fileReply can answer other methods with 405.
void FakeService::serveFile(const QByteArray &path, QByteArray data, bool ranges, QByteArray contentType) {
    route(path, [data = std::move(data), ranges, contentType = std::move(contentType)](const RecordedRequest &r) {
        return fileReply(r, data, ranges, contentType);
    });
}

// The file is read once, here; later changes to it are not served.
bool FakeService::serveFileFrom(const QByteArray &path, const QString &filePath, bool ranges, QByteArray contentType) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    serveFile(path, file.readAll(), ranges, std::move(contentType));
    return true;
}

// Sets the count rather than adding to it: dropRequests(2) followed by dropRequests(3) drops the
// next 3.
void FakeService::dropRequests(int n) {
    QMutexLocker lock(&m_mutex);
    m_dropsLeft = n;
}

QList<RecordedRequest> FakeService::requests() const {
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

// Matches the path without its query, so "/a?x=1" and "/a?x=2" both count for "/a".
QList<RecordedRequest> FakeService::requests(const QByteArray &path) const {
    QList<RecordedRequest> matching;
    for (const auto &request : requests()) {
        if (request.path() == path)
            matching.append(request);
    }
    return matching;
}

RecordedRequest FakeService::lastRequest() const {
    QMutexLocker lock(&m_mutex);
    return m_requests.isEmpty() ? RecordedRequest() : m_requests.constLast();
}

int FakeService::hits(const QByteArray &path) const {
    return int(requests(path).size());
}

int FakeService::requestCount() const {
    QMutexLocker lock(&m_mutex);
    return int(m_requests.size());
}

// Resets the answer count too, but leaves any drops still pending.
void FakeService::clearRequests() {
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
    m_answers = 0;
}

// Called once per request, whether it was dropped, answered at once or answered after a delay.
// Delayed answers count only when their timer fires.
void FakeService::noteAnswered() {
    QMutexLocker lock(&m_mutex);
    ++m_answers;
}

int FakeService::answerCount() const {
    QMutexLocker lock(&m_mutex);
    return m_answers;
}

// Compare answerCount() with requestCount() to tell a request still waiting on its delay.
bool FakeService::waitForAnswers(int n, int timeoutMs) const {
    return platform::testing::spinUntil(timeoutMs, [this, n] { return answerCount() >= n; });
}

bool FakeService::waitForRequests(int n, int timeoutMs) const {
    return platform::testing::spinUntil(timeoutMs, [this, n] { return requestCount() >= n; });
}

// Works on a copy so that the dropped flag is stored and emitted with it.
FakeService::Decision FakeService::record(const RecordedRequest &request) {
    RecordedRequest recorded = request;
    {
        QMutexLocker lock(&m_mutex);
        recorded.dropped = m_dropsLeft > 0;
        if (recorded.dropped)
            --m_dropsLeft;
        m_requests.append(recorded);
    }
    // Emitted after the lock is released, so slots may call back into the service without
    // deadlocking on the non-recursive mutex.
    Q_EMIT requestReceived(recorded);
    return recorded.dropped ? Decision::Drop : Decision::Answer;
}

// Finds the handler under the lock and calls it with the lock released, so handlers may themselves
// call route() or other locking methods.
Reply FakeService::answer(const RecordedRequest &request) {
    Handler handler;
    bool pathKnown = false;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_routes.constFind(request.path());
        if (it != m_routes.constEnd()) {
            pathKnown = true;
            // A handler for the exact method wins over an empty-method handler for the same path.
            for (const Route &route : *it) {
                if (route.method == request.method)
                    handler = route.handler;
            }
            if (!handler) {
                for (const Route &route : *it) {
                    if (route.method.isEmpty())
                        handler = route.handler;
                }
            }
        }
    }
    Fault fault;
    QUrl elsewhere;
    int redirectStatus = 302;
    int lateByMs = 0;
    {
        QMutexLocker lock(&m_mutex);
        // A fault set for this path overrides the global fault.
        fault = m_faults.value(request.path(), m_fault);
        elsewhere = m_elsewhere;
        redirectStatus = m_redirectStatus;
        lateByMs = m_lateByMs;
    }
    Reply reply;
    if (fault == Fault::RedirectElsewhere)
        reply = Reply::withStatus(redirectStatus).header("Location", elsewhere.toEncoded() + request.target);
    else if (handler)
        reply = withFault(handler(request), fault);
    else
        reply = Reply::withStatus(pathKnown ? 405 : 404);
    // Adds to the handler's own delay, e.g. delayed(200) with delayAnswers(50) waits 250 ms.
    reply.delayMs += lateByMs;
    return reply;
}

void FakeService::delayAnswers(int ms) {
    QMutexLocker lock(&m_mutex);
    // Negative values are clamped to 0.
    m_lateByMs = std::max(ms, 0);
}

// With a path, only that path is affected. Without one, the global fault is set and every per-path
// fault is cleared, so injectFault(Fault::None) resets them all.
void FakeService::injectFault(Fault fault, const QByteArray &path) {
    QMutexLocker lock(&m_mutex);
    if (!path.isEmpty()) {
        m_faults.insert(path, fault);
        return;
    }
    m_fault = fault;
    m_faults.clear();
}

// The target URL and status are shared by every redirect fault, so the last call sets them for all
// paths.
void FakeService::redirectElsewhere(const QUrl &elsewhere, int status, const QByteArray &path) {
    {
        QMutexLocker lock(&m_mutex);
        m_elsewhere = elsewhere;
        m_redirectStatus = status;
    }
    injectFault(Fault::RedirectElsewhere, path);
}

// Rewrites a handler's reply according to the fault. Content-Length is removed first, so
// writeReply then computes it from the body that is left.
Reply withFault(Reply reply, Fault fault) {
    static constexpr qsizetype kHuge = 10 * 1024 * 1024;
    if (fault == Fault::None)
        return reply;
    // The length always follows the body sent (a cut or stalled answer announces the whole body).
    reply.headers.removeIf([](const auto &h) { return h.first.compare("Content-Length", Qt::CaseInsensitive) == 0; });
    const qsizetype half = reply.body.size() / 2;
    switch (fault) {
    case Fault::None:
    case Fault::RedirectElsewhere: // answered by the service itself
        return reply;
    // For example a 100-byte body announces 100 bytes, sends 50, then closes after a second. An
    // empty body becomes 64 spaces so that 32 can be withheld.
    case Fault::DroppedMidAnswer:
        if (reply.body.isEmpty())
            reply.body = QByteArray(64, ' '); // something must be announced and not sent
        return reply.cutAfter(reply.body.size() / 2);
    case Fault::ServerErrorHtml:
        // Replaces the handler's reply entirely, headers included.
        return Reply::withBody("<!DOCTYPE html>\n<html><head><title>500 Internal Server Error</title></head>\n"
                               "<body><h1>Internal Server Error</h1><p>The server encountered an internal error."
                               "</p></body></html>\n",
                               "text/html; charset=utf-8", 500);
    // The length follows the halved body, so the answer is complete but short, e.g. 101 bytes
    // become 50.
    case Fault::TruncatedBody:
        reply.body.truncate(half);
        return reply;
    case Fault::ClosedUnanswered:
        return reply.unanswered();
    case Fault::Trickles:
        // 100 bytes per second, 1 byte every 10 ms.
        return reply.paced(100);
    case Fault::NeverFinishes:
        if (reply.body.isEmpty())
            reply.body = QByteArray(64, ' ');
        // Like the drop, but the connection stays open with half the announced body unsent.
        return reply.stallAfter(reply.body.size() / 2);
    case Fault::InvalidUtf8: {
        // Inside the first string or element text, where a decoder must look at the bytes.
        qsizetype at = reply.body.indexOf('"');
        if (at < 0)
            at = reply.body.indexOf('>');
        // For example {"a":1} becomes {"\xff\xfea":1}. When the body has neither '"' nor '>', the
        // index is -1 and the bytes go in front.
        reply.body.insert(at + 1, "\xff\xfe");
        return reply;
    }
    // The status becomes 200, but the handler's headers are kept, so the Content-Type still
    // matches the filler.
    case Fault::HugeBody: {
        const QByteArray type = headerOf(reply.headers, "Content-Type").toLower();
        // Mostly one long text, so the time goes to moving and scanning bytes, as with a large answer.
        const auto filled = [](const QByteArray &open, const QByteArray &close) {
            // Each body is exactly 10 × 1024 × 1024 bytes, with the filler sized to fill whatever
            // the opening and closing text leave.
            return open + QByteArray(kHuge - open.size() - close.size(), 'a') + close;
        };
        QByteArray body;
        // Checked in order json, xml, html, so a type mentioning both json and xml gets the JSON
        // filler.
        if (type.contains("json"))
            body = filled("[\"", "\"]");
        else if (type.contains("xml"))
            body = filled("<?xml version=\"1.0\" encoding=\"UTF-8\"?><response><status>", "</status></response>");
        else if (type.contains("html"))
            body = filled("<!DOCTYPE html><html><body><p class=\"related\">", "</p></body></html>");
        else
            body = QByteArray(kHuge, 'x');
        Reply huge = Reply::withBody(body, {}, 200);
        huge.headers = reply.headers;
        return huge;
    }
    }
    return reply;
}

} // namespace fakes
