#pragma once

#include <QByteArray>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrl>

#include <atomic>
#include <functional>
#include <optional>

class QSslServer;

namespace fakes {

// A certificate and key for 127.0.0.1 that nobody vouches for, made with openssl on first use and
// shared by the process; nullopt when openssl could not make one (a test then skips).
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
};
std::optional<TestCertificate> testCertificate();

// Lets this process's TLS connections trust the test certificate, as if a known authority had
// signed it (the default configuration of this test process only). False without a certificate.
bool trustTestCertificate();

// A small HTTPS host on 127.0.0.1 with the test certificate. Every request gets the raw answer
// `answer` gives for its request target ("/a?b"); the connection closes after it.
class TlsHost : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<QByteArray(const QByteArray &target)>;

    explicit TlsHost(Answer answer, QObject *parent = nullptr);
    ~TlsHost() override;

    // False without a certificate or a port.
    bool listen();
    QUrl url(const QString &path) const; // "https://127.0.0.1:<port>" + path
    // Requests whose head was read (after a completed handshake); any thread.
    int requests() const { return m_requests.load(); }

    // A raw answer with a body, "Content-Length" and "Connection: close".
    static QByteArray answerWith(int status, const QByteArray &headers, const QByteArray &body);

private:
    QSslServer *m_server;
    Answer m_answer;
    std::atomic<int> m_requests{0};
};

} // namespace fakes
