#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <atomic>

class QTcpServer;

namespace fakes {

// An HTTP host on 127.0.0.1 whose every answer is a 200 (or the head set with setHead()) with a
// chunked body that never ends, sent as fast as the client takes it: a new chunk goes out only as the socket drains,
// and the bytes handed to the socket are counted here, so a test sees how far a client let the transfer run. It stops
// on its own after kGiveUpBytes, so a client that never stops fails its test instead of running on.
class EndlessAnswer : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kGiveUpBytes = 1024ll * 1024 * 1024;

    explicit EndlessAnswer(QByteArray contentType = QByteArrayLiteral("application/octet-stream"),
                           QObject *parent = nullptr);
    ~EndlessAnswer() override;

    bool listen();
    // The answer's status line and headers in place of the 200's, without the blank line that ends
    // them (a redirect with its Location, say); chunked framing and "Connection: close" are added.
    void setHead(QByteArray head) { m_head = std::move(head); }
    // Body bytes in each chunk, 64 KB unless set: 1 sends the body a byte at a time, 0 sends none
    // and holds the connection open after the head.
    void setChunkBytes(qint64 bytes) { m_chunkBytes = bytes; }
    QUrl url(const QString &path) const; // "http://127.0.0.1:<port>" + path
    // Body bytes handed to the sockets so far, over every connection; any thread.
    qint64 bytesSent() const { return m_sent.load(); }
    int requests() const { return m_requests.load(); }
    // Connections still open.
    int openConnections() const { return m_open.load(); }

private:
    QTcpServer *m_server;
    QByteArray m_contentType;
    QByteArray m_head;
    qint64 m_chunkBytes = 64 * 1024;
    std::atomic<qint64> m_sent{0};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_open{0};
};

} // namespace fakes
