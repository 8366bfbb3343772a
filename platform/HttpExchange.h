#pragma once

#include "platform/Error.h"
#include "platform/HttpRequest.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>

class QNetworkAccessManager;

namespace platform {

// One request over a QNetworkAccessManager, with its redirects: each hop is a request of its own,
// and a redirect is followed only as redirectRefusal() allows (for a request that carries
// credentials, never off its origin). Every request of the app that follows a redirect goes through
// one: the services' requests, the pictures and the player's media link. Each hop goes out once: the
// network stack would send it again on its own after a connection closed before any answer, and then
// a caller's own repeat would make it three; here such a close fails the hop instead (error() says
// the connection closed). A HEAD, which has nothing to mark it with, and a plain GET (see Options)
// are the exception. The network stack reads at most a read buffer's worth of an answer ahead of the
// exchange, which takes the bytes as they come, so a size limit stops the transfer within a buffer
// of it. Lives on the manager's thread; start() and abort() are called there, and the signals come
// there.
class HttpExchange : public QObject {
    Q_OBJECT
public:
    struct Options {
        bool carriesCredentials = false;
        int transferTimeoutMs = 0; // no byte for this long ends a hop; 0: the network stack's default
        // The whole exchange, every hop and the last byte, ends with a time-out (error() is
        // TimeoutError) after this long; 0: no limit.
        int deadlineMs = 0;
        // The final answer's head (after every redirect) comes within this long, or the exchange
        // ends with a time-out as above; 0: no limit. For an answer whose body has no bound in time.
        int headDeadlineMs = 0;
        // The most body bytes one answer may have: once its announced length (Content-Length) or the
        // bytes that came pass it, the hop is aborted, the rest is never read, and refusal() is a
        // ResponseTooLargeError. Negative: no limit. An answer that redirects has at most
        // kMaxRedirectBodyBytes, whatever this says.
        qint64 maxBodyBytes = -1;
        // The most answer bytes the network stack holds unread before it stops reading the socket.
        qint64 readBufferBytes = kReadBufferBytes;
        // true: the final answer's body collects in body(); false: readyRead() says when its bytes
        // wait in reply(), and the caller reads them (and counts them: maxBodyBytes then bounds only
        // the announced length and the redirects' bodies).
        bool keepsBody = true;
        // A GET goes out as the network stack sends its own: a disk cache keeps and serves its answer,
        // and the stack may send it again after a connection closed unanswered (a picture, a range
        // of a media file, which no harm comes from asking twice).
        bool plainGet = false;
    };
    static constexpr qint64 kReadBufferBytes = 256 * 1024;
    // Nobody reads the body of an answer that redirects, so its length only costs time and memory.
    static constexpr qint64 kMaxRedirectBodyBytes = 64 * 1024;
    // Until a hop's head has told whether it redirects, the network stack holds at most this much of
    // its body unread. A body sent in tiny pieces crosses from the network stack's thread in one
    // event per piece, so this also bounds the events (and their memory) waiting for this thread.
    static constexpr qint64 kHeadWindowBytes = 16 * 1024;

    HttpExchange(QNetworkAccessManager *manager, HttpRequest request, Options options, QObject *parent = nullptr);
    ~HttpExchange() override;

    void start();
    // Ends the hop in flight; finished() comes as for any failure.
    void abort();

    // The request of the hop in flight (after the last redirect once finished).
    const HttpRequest &request() const { return m_request; }
    // The hop in flight; once finished, the last answer. Owned by the exchange.
    QNetworkReply *reply() const { return m_reply; }
    // The final answer's body as it came (Options::keepsBody); empty once refused.
    const QByteArray &body() const { return m_body; }
    // Why the exchange ended before an answer it takes: a redirect refused (RedirectRefusedError) or
    // a body over the limit (ResponseTooLargeError); nullopt otherwise.
    const std::optional<Error> &refusal() const { return m_refusal; }
    // The last answer's failure below HTTP, as the caller reports it (TimeoutError at the deadline),
    // and its text.
    QNetworkReply::NetworkError error() const;
    QString errorString() const;

Q_SIGNALS:
    // The final answer's status and headers came: never for a redirect followed or refused, but
    // for a redirect status without a Location to read (none came, or the network stack dropped
    // every header of the answer for one past its limit of a header line, about 100 KB).
    void headersReceived();
    // Without Options::keepsBody: body bytes of the final answer can be read from reply().
    void readyRead();
    // Once, at the end.
    void finished();

private:
    void sendHop();
    void hopHeaders();
    void hopData();
    void hopFinished();
    void refuseTooLarge(qint64 limit);
    // The most body bytes the hop in flight may have; negative: no limit.
    qint64 hopLimit() const;
    qint64 headWindow() const;
    QTimer *startTimeout(int ms);
    void stopTimeouts();

    QNetworkAccessManager *m_manager;
    HttpRequest m_request;
    Options m_options;
    QPointer<QNetworkReply> m_reply;
    std::optional<Error> m_refusal;
    QByteArray m_body;
    qint64 m_hopBytes = 0; // body bytes of the hop in flight taken so far
    QTimer *m_deadline = nullptr;
    QTimer *m_headDeadline = nullptr;
    qint64 m_tooLargeLimit = 0;
    int m_redirects = 0;
    bool m_tooLarge = false;
    bool m_timedOut = false;
    bool m_redirecting = false; // the hop in flight answered with a redirect to follow
    bool m_finished = false;
};

} // namespace platform
