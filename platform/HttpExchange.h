#pragma once

#include "platform/Error.h"
#include "platform/HttpRequest.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <optional>

class QNetworkAccessManager;

namespace platform {

// Bounds what `reply` reads, a reply whose body is read when it has finished: once its announced
// length (Content-Length) or the body bytes that came pass `maxBytes`, it is aborted, so the rest is
// never read, and answerTooLarge() says so. For replies made outside an HttpExchange (the image
// loader's).
void limitAnswerSize(QNetworkReply *reply, qint64 maxBytes);
bool answerTooLarge(const QNetworkReply &reply);

// One request over a QNetworkAccessManager, with its redirects: each hop is a request of its own,
// and a redirect is followed only as redirectRefusal() allows (for a request that carries
// credentials, never off its origin). Each hop goes out once: the network stack would send it again
// on its own after a connection closed before any answer, and then a caller's own repeat would make
// it three; here such a close fails the hop instead (error() says the connection closed). A HEAD,
// which has nothing to mark it with, is the exception. Lives on the manager's thread; start() and
// abort() are called there, and the signals come there.
class HttpExchange : public QObject {
    Q_OBJECT
public:
    struct Options {
        bool carriesCredentials = false;
        int transferTimeoutMs = 0; // no byte for this long ends a hop; 0: the network stack's default
        // The most body bytes an answer may have, counted as they wait in reply() (see limitAnswerSize();
        // a caller that reads them as they come sets none); negative: no limit.
        qint64 maxBodyBytes = -1;
    };

    HttpExchange(QNetworkAccessManager *manager, HttpRequest request, Options options, QObject *parent = nullptr);
    ~HttpExchange() override;

    void start();
    // Ends the hop in flight; finished() comes as for any failure.
    void abort();

    // The request of the hop in flight (after the last redirect once finished).
    const HttpRequest &request() const { return m_request; }
    // The hop in flight; once finished, the last answer. Owned by the exchange.
    QNetworkReply *reply() const { return m_reply; }
    // Why the exchange ended before an answer it takes: a redirect refused (RedirectRefusedError) or
    // a body over the limit (ResponseTooLargeError); nullopt otherwise.
    const std::optional<Error> &refusal() const { return m_refusal; }
    // The last answer's failure below HTTP, as the caller reports it, and its text.
    QNetworkReply::NetworkError error() const;
    QString errorString() const;

Q_SIGNALS:
    // Body bytes of the final answer can be read from reply() (never for an answer that redirects).
    void readyRead();
    // Once, at the end.
    void finished();

private:
    void sendHop();
    void hopHeaders();
    void hopFinished();

    QNetworkAccessManager *m_manager;
    HttpRequest m_request;
    Options m_options;
    QPointer<QNetworkReply> m_reply;
    std::optional<Error> m_refusal;
    int m_redirects = 0;
    bool m_redirecting = false; // the hop in flight answered with a redirect to follow
    bool m_finished = false;
};

} // namespace platform
