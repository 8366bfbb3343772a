#include "platform/HttpExchange.h"

#include "platform/HttpError.h"
#include "platform/HttpRedirect.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// A request body the network stack cannot rewind, so that it cannot send the request again after a
// connection closed unanswered or mid-answer: rewinding fails, and the reply fails with
// ContentReSendError. Only a 307 or 308 answer lets it rewind: that is the stack making ready for the
// redirect, which is the exchange's to follow.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }
    void setReply(QNetworkReply *reply) { m_reply = reply; }
    qint64 size() const override { return m_data.size(); }
    bool reset() override { return redirectAnswered() && QIODevice::seek(0); }
    bool seek(qint64 position) override {
        return (position == pos() || (position == 0 && redirectAnswered())) && QIODevice::seek(position);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        const qint64 n = std::min(maxSize, qint64(m_data.size()) - pos());
        if (n <= 0)
            return n == 0 ? 0 : -1;
        std::memcpy(data, m_data.constData() + pos(), size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    bool redirectAnswered() const {
        const int status = m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
        return status == 307 || status == 308;
    }

    QByteArray m_data;
    QPointer<QNetworkReply> m_reply;
};

QNetworkRequest toNetworkRequest(const HttpRequest &request, int transferTimeoutMs) {
    QNetworkRequest out(request.url);
    for (const auto &[name, value] : request.headers)
        out.setRawHeader(name, value);
    out.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                     request.cachePolicy == CachePolicy::ReloadIgnoringLocalCacheData ? QNetworkRequest::AlwaysNetwork
                                                                                      : QNetworkRequest::PreferNetwork);
    // Every redirect is checked here before it is followed.
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (transferTimeoutMs > 0)
        out.setTransferTimeout(transferTimeoutMs);
    return out;
}

QNetworkReply *dispatch(QNetworkAccessManager *manager, const HttpRequest &request, int transferTimeoutMs,
                        bool plainGet) {
    QNetworkRequest networkRequest = toNetworkRequest(request, transferTimeoutMs);
    // The network stack expects no body after a HEAD only when it sends the HEAD itself.
    if (request.method == HttpMethod::Head)
        return manager->head(networkRequest);
    // Options::plainGet (a picture, a range of a media file): the stack's own GET, which its disk cache
    // may answer and which it may send again after a connection closed unanswered, both harmless
    // there. Any other GET goes the way below: never cached, never sent again by the stack on its own.
    if (request.method == HttpMethod::Get && plainGet)
        return manager->get(networkRequest);
    // Every other request goes with a body read once (an empty one, "Content-Length: 0", for a GET),
    // handed over as it is.
    networkRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
    auto *body = new OneShotBody(request.body);
    QNetworkReply *reply = manager->sendCustomRequest(networkRequest, httpMethodName(request.method), body);
    body->setParent(reply);
    body->setReply(reply);
    return reply;
}

// Where a redirect pointed, as an error may show it: no query or user info, which may hold secrets.
QUrl shownLocation(const QUrl &url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

// A Location that names no address, as an error may show it: as it came, but without what may hold
// secrets (the query, the user info) and cut short when long.
QString shownReceived(const QByteArray &location) {
    constexpr qsizetype kShown = 200;
    QString text = QString::fromUtf8(location.trimmed());
    for (const QChar end : {QLatin1Char('?'), QLatin1Char('#')}) {
        if (const qsizetype at = text.indexOf(end); at >= 0)
            text.truncate(at);
    }
    const qsizetype authority = text.indexOf(QLatin1String("//"));
    if (authority >= 0) {
        const qsizetype end = text.indexOf(QLatin1Char('/'), authority + 2);
        const qsizetype at = text.lastIndexOf(QLatin1Char('@'), end < 0 ? -1 : end);
        if (at > authority)
            text.remove(authority + 2, at - authority - 1);
    }
    if (text.size() > kShown)
        text = text.left(kShown) + QChar(0x2026);
    return text;
}

} // namespace

HttpExchange::HttpExchange(QNetworkAccessManager *manager, HttpRequest request, Options options, QObject *parent)
    : QObject(parent), m_manager(manager), m_request(std::move(request)), m_options(options) {}

HttpExchange::~HttpExchange() {
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply;
    }
}

void HttpExchange::start() {
    m_deadline = startTimeout(m_options.deadlineMs);
    m_headDeadline = startTimeout(m_options.headDeadlineMs);
    sendHop();
}

QTimer *HttpExchange::startTimeout(int ms) {
    if (ms <= 0)
        return nullptr;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this] {
        m_timedOut = true;
        abort();
    });
    timer->start(ms);
    return timer;
}

void HttpExchange::stopTimeouts() {
    for (QTimer *timer : {m_deadline, m_headDeadline}) {
        if (timer)
            timer->stop();
    }
}

qint64 HttpExchange::headWindow() const {
    return m_options.readBufferBytes > 0 ? std::min(m_options.readBufferBytes, kHeadWindowBytes) : kHeadWindowBytes;
}

qint64 HttpExchange::hopLimit() const {
    if (!m_redirecting)
        return m_options.maxBodyBytes;
    return m_options.maxBodyBytes >= 0 ? std::min(m_options.maxBodyBytes, kMaxRedirectBodyBytes)
                                       : kMaxRedirectBodyBytes;
}

void HttpExchange::abort() {
    if (m_reply && !m_finished)
        m_reply->abort(); // finishes the hop, and so the exchange
}

void HttpExchange::sendHop() {
    m_redirecting = false;
    m_hopBytes = 0;
    m_body.clear();
    QNetworkReply *reply = dispatch(m_manager, m_request, m_options.transferTimeoutMs, m_options.plainGet);
    m_reply = reply;
    // The network stack's reader of the hop takes the limit only once it exists, which may be on a
    // later turn: set again then (and at the answer's head, below), or the socket is read into
    // memory as fast as the host sends.
    reply->setReadBufferSize(headWindow());
    QMetaObject::invokeMethod(
        reply,
        [self = QPointer(this), reply] {
            if (self && self->m_reply == reply && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull())
                reply->setReadBufferSize(self->headWindow());
        },
        Qt::QueuedConnection);
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpExchange::hopHeaders);
    // Throttled, but it counts what a caller that reads the body itself has taken.
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (const qint64 limit = hopLimit(); limit >= 0 && received > limit)
            refuseTooLarge(limit);
    });
    connect(reply, &QIODevice::readyRead, this, &HttpExchange::hopData);
    connect(reply, &QNetworkReply::finished, this, &HttpExchange::hopFinished);
}

void HttpExchange::hopHeaders() {
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_redirecting = isFollowedRedirect(status) && m_reply->hasRawHeader("Location");
    // Set again now that the network stack's reader of the hop surely exists: the small window for
    // a redirect's body, the caller's read buffer for the answer it takes.
    m_reply->setReadBufferSize(m_redirecting ? headWindow() : std::max<qint64>(m_options.readBufferBytes, 0));
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (const qint64 limit = hopLimit(); limit >= 0 && length.isValid() && length.toLongLong() > limit)
        return refuseTooLarge(limit);
    if (!m_redirecting && status != 0) {
        if (m_headDeadline)
            m_headDeadline->stop();
        Q_EMIT headersReceived();
    }
}

// Takes what the network stack holds of the hop's body, so that it reads on.
void HttpExchange::hopData() {
    if (m_tooLarge || !m_reply || !m_reply->isOpen())
        return;
    if (!m_redirecting && !m_options.keepsBody) {
        Q_EMIT readyRead();
        return;
    }
    while (m_reply->bytesAvailable() > 0) {
        const qint64 before = m_hopBytes;
        if (m_redirecting) {
            m_hopBytes += m_reply->skip(m_reply->bytesAvailable());
        } else {
            const QByteArray bytes = m_reply->readAll();
            m_hopBytes += bytes.size();
            m_body += bytes;
        }
        if (const qint64 limit = hopLimit(); limit >= 0 && m_hopBytes > limit)
            return refuseTooLarge(limit);
        if (m_hopBytes == before)
            break;
    }
}

void HttpExchange::refuseTooLarge(qint64 limit) {
    if (m_tooLarge || !m_reply || m_finished)
        return;
    m_tooLarge = true;
    m_tooLargeLimit = limit;
    m_body.clear();
    m_reply->abort(); // finishes the hop, and so the exchange
}

void HttpExchange::hopFinished() {
    QNetworkReply *reply = m_reply;
    if (!m_tooLarge && !m_timedOut)
        hopData();
    if (m_tooLarge) {
        m_refusal = Error(ResponseTooLargeError{reply->url().host(), m_tooLargeLimit});
        m_finished = true;
        stopTimeouts();
        Q_EMIT finished();
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!m_timedOut && reply->error() == QNetworkReply::NoError && isFollowedRedirect(status) &&
        reply->hasRawHeader("Location")) {
        const QByteArray location = reply->rawHeader("Location");
        const QUrl to = redirectTarget(m_request.url, location);
        std::optional<QString> refused;
        if (m_redirects >= kMaximumRedirects)
            refused = QStringLiteral("the request has already been redirected %1 times").arg(kMaximumRedirects);
        else
            refused = redirectRefusal(m_request.url, to, m_options.carriesCredentials);
        if (!refused) {
            ++m_redirects;
            m_request = redirectedRequest(m_request, status, to);
            reply->disconnect(this);
            reply->deleteLater();
            sendHop();
            return;
        }
        m_refusal = Error(
            RedirectRefusedError{shownLocation(to), *refused, to.isValid() ? QString() : shownReceived(location)});
    }
    m_finished = true;
    stopTimeouts();
    Q_EMIT finished();
}

QNetworkReply::NetworkError HttpExchange::error() const {
    if (m_timedOut)
        return QNetworkReply::TimeoutError;
    const QNetworkReply::NetworkError error = m_reply ? m_reply->error() : QNetworkReply::NoError;
    // The network stack wanted to send the hop again after the connection closed unanswered.
    return error == QNetworkReply::ContentReSendError ? QNetworkReply::RemoteHostClosedError : error;
}

QString HttpExchange::errorString() const {
    if (m_timedOut)
        return QStringLiteral("The request timed out.");
    if (m_reply && m_reply->error() == QNetworkReply::ContentReSendError)
        return QStringLiteral("The connection closed before an answer came");
    return m_reply ? m_reply->errorString() : QString();
}

} // namespace platform
