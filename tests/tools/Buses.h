#pragma once
// Session buses of a test's own: a bus daemon, which can be stopped as a hung one is, and a socket
// that takes connections as a bus does and never answers.
#include "tests/tools/Patience.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>

namespace tavio::test {

// A dbus-daemon with the session's configuration, ended with the fixture.
class PrivateBus {
public:
    PrivateBus() {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (QTest::qWaitFor([this] { return m_daemon.canReadLine(); }, kPatienceMs))
            m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }
    ~PrivateBus() {
        if (m_stopped)
            ::kill(pid_t(m_daemon.processId()), SIGCONT);
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    QString address() const { return m_address; }
    // Stopped (SIGSTOP), the daemon still takes connections (its kernel does) and answers none.
    bool stop() {
        m_stopped = m_daemon.processId() > 0 && ::kill(pid_t(m_daemon.processId()), SIGSTOP) == 0;
        return m_stopped;
    }

private:
    QProcess m_daemon;
    QString m_address;
    bool m_stopped = false;
};

// A socket at a bus address that takes every connection and reads what comes, but never writes:
// to a client it is a bus that never answers. A client's connection made while the test's thread is
// busy waits in the socket's queue, taken all the same.
class SilentBus {
public:
    // In the abstract namespace (an "abstract=" address) or as a file in a folder of its own.
    explicit SilentBus(bool abstract = false) {
        if (abstract)
            m_server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
        const QString name = abstract ? QStringLiteral("tavio-silent-bus-%1").arg(QCoreApplication::applicationPid())
                                      : m_dir.filePath(QStringLiteral("bus"));
        if (!m_server.listen(name))
            return;
        m_address = (abstract ? QStringLiteral("unix:abstract=") : QStringLiteral("unix:path=")) + name;
        QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] {
            while (QLocalSocket *client = m_server.nextPendingConnection()) {
                ++m_connections;
                QObject::connect(client, &QLocalSocket::readyRead, client, [client] { client->readAll(); });
            }
        });
    }

    // Empty when it could not listen.
    QString address() const { return m_address; }
    // The connections taken so far, those still queued included.
    int connections() {
        for (int before = -1; before != m_connections;) {
            before = m_connections;
            m_server.waitForNewConnection(0); // takes one from the queue, if one waits
        }
        return m_connections;
    }

private:
    QTemporaryDir m_dir;
    QLocalServer m_server;
    QString m_address;
    int m_connections = 0;
};

// A bus that never answers, of either kind: a stopped bus daemon or a silent socket.
class UnansweringBus {
public:
    explicit UnansweringBus(bool stoppedDaemon) {
        if (!stoppedDaemon) {
            m_socket.emplace();
            m_address = m_socket->address();
        } else if (m_daemon.emplace(); !m_daemon->address().isEmpty() && m_daemon->stop()) {
            m_address = m_daemon->address();
        }
    }
    // Empty when it could not be made.
    QString address() const { return m_address; }
    // The connections a silent socket took; nullopt for a daemon, which cannot tell.
    std::optional<int> connections() { return m_socket ? std::optional(m_socket->connections()) : std::nullopt; }

private:
    std::optional<PrivateBus> m_daemon;
    std::optional<SilentBus> m_socket;
    QString m_address;
};

} // namespace tavio::test
