#include "tests/fakes/TlsHost.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>

#include <memory>

namespace fakes {

std::optional<TestCertificate> testCertificate() {
    // A function-local static is initialized once even under concurrent first calls, and a failure
    // is kept as well, so openssl is never retried.
    static const std::optional<TestCertificate> made = []() -> std::optional<TestCertificate> {
        QTemporaryDir dir;
        QProcess openssl;
        openssl.setStandardErrorFile(QProcess::nullDevice());
        openssl.setStandardOutputFile(QProcess::nullDevice());
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", dir.filePath("key.pem"), "-out",
                       dir.filePath("cert.pem")});
        // When openssl is missing the process never starts and the wait returns false, so the
        // result is nullopt.
        if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
            return std::nullopt;
        QFile keyFile(dir.filePath("key.pem"));
        QFile certFile(dir.filePath("cert.pem"));
        if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
            return std::nullopt;
        // Both files are read here because the temporary directory and its files are removed when
        // the lambda returns.
        TestCertificate made{QSslCertificate(certFile.readAll()), QSslKey(keyFile.readAll(), QSsl::Rsa)};
        if (made.certificate.isNull() || made.key.isNull())
            return std::nullopt;
        return made;
    }();
    return made;
}

bool trustTestCertificate() {
    const auto made = testCertificate();
    if (!made)
        return false;
    // Only sockets built from the default configuration after this call see the added authority.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificate(made->certificate);
    QSslConfiguration::setDefaultConfiguration(tls);
    return true;
}

TlsHost::TlsHost(Answer answer, QObject *parent)
    : QObject(parent), m_server(new QSslServer(this)), m_answer(std::move(answer)) {
    // Drains every pending connection in one go, since one signal may stand for several accepted
    // sockets.
    connect(m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *next = m_server->nextPendingConnection()) {
            // The cast relies on a QSslServer handing out QSslSocket objects.
            auto *socket = static_cast<QSslSocket *>(next);
            connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
            // Shared so the readyRead lambda keeps one buffer per connection across calls, alive
            // as long as that connection is.
            auto head = std::make_shared<QByteArray>();
            connect(socket, &QSslSocket::readyRead, socket, [this, socket, head] {
                *head += socket->readAll();
                // Partial heads return early and wait for more bytes; e.g. "GET /a?b
                // HTTP/1.1\r\nHost: x\r\n\r\n" passes, its first line splits at spaces and element
                // 1 is "/a?b", or empty if the line has no second field.
                const qsizetype end = head->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                ++m_requests;
                const QByteArray target = head->left(head->indexOf("\r\n")).split(' ').value(1);
                // Bytes after the head, such as a request body, are discarded with the buffer.
                head->clear();
                socket->write(m_answer(target));
                socket->disconnectFromHost(); // after the bytes are written
            });
        }
    });
}

TlsHost::~TlsHost() = default;

bool TlsHost::listen() {
    const auto made = testCertificate();
    if (!made)
        return false;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(made->certificate);
    tls.setPrivateKey(made->key);
    m_server->setSslConfiguration(tls);
    // Binds only the loopback interface, on whatever port the system assigns.
    return m_server->listen(QHostAddress::LocalHost);
}

QUrl TlsHost::url(const QString &path) const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(path));
}

QByteArray TlsHost::answerWith(int status, const QByteArray &headers, const QByteArray &body) {
    // answerWith(200, "Content-Type: text/plain\r\n", "hi") gives "HTTP/1.1 200
    // Status\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nConnection: close\r\n\r\nhi";
    // each given header line must end in CRLF, and the reason phrase is always "Status".
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n" + headers +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace fakes
