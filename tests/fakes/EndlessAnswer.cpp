/*
 * Runs an HTTP host whose answers never end: each accepted connection gets lambdas that share the
 * request bytes read so far and a flag set once the answer's head is written. readyRead waits for
 * the blank line that ends the request head, then writes the answer head and the first chunk. Each
 * later bytesWritten adds to m_sent and asks for one more chunk, so the body goes only as fast as
 * the socket drains.
 */
#include "tests/fakes/EndlessAnswer.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace fakes {

EndlessAnswer::EndlessAnswer(QByteArray contentType, QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_contentType(std::move(contentType)) {
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            ++m_open;
            connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                --m_open;
                socket->deleteLater();
            });
            auto head = std::make_shared<QByteArray>();
            auto answering = std::make_shared<bool>(false);
            // Built once per connection from the size at accept time: with 65536 it starts
            // "10000\r\n" (the size in hex), then 65536 'x' bytes and a closing CRLF.
            const QByteArray chunk =
                QByteArray::number(m_chunkBytes, 16) + "\r\n" + QByteArray(m_chunkBytes, 'x') + "\r\n";
            // One more chunk whenever the socket has handed the last on.
            const auto more = [this, socket, chunk] {
                // Waiting for bytesToWrite to reach zero keeps one chunk queued at a time; a size
                // of 0 or less writes nothing and leaves the connection open after the head.
                if (socket->bytesToWrite() > 0 || socket->state() != QAbstractSocket::ConnectedState ||
                    m_chunkBytes <= 0)
                    return;
                // The zero-size last chunk ends the body before the host closes.
                if (m_sent.load() >= kGiveUpBytes) {
                    socket->write("0\r\n\r\n");
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(chunk);
            };
            connect(socket, &QTcpSocket::bytesWritten, socket, [this, answering, more](qint64 written) {
                if (!*answering)
                    return;
                m_sent += written;
                more();
            });
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head, answering, more] {
                *head += socket->readAll();
                // A request head split across reads is gathered until its blank line arrives;
                // bytes arriving after the answer has begun are read and dropped.
                if (*answering || !head->contains("\r\n\r\n"))
                    return;
                ++m_requests;
                // A set head replaces both the status line and Content-Type; it must not end in
                // CRLF, since the framing headers follow one.
                const QByteArray status =
                    m_head.isEmpty() ? "HTTP/1.1 200 OK\r\nContent-Type: " + m_contentType : m_head;
                socket->write(status + "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
                socket->flush();
                *answering = true; // counted from here: the head above is no body
                more();
            });
        }
    });
}

EndlessAnswer::~EndlessAnswer() = default;

bool EndlessAnswer::listen() {
    return m_server->listen(QHostAddress::LocalHost);
}

QUrl EndlessAnswer::url(const QString &path) const {
    // Before listen() succeeds the port is 0; path is appended as is, so it needs its leading
    // slash.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(path));
}

} // namespace fakes
