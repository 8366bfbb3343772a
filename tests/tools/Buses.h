#pragma once
// Session buses of a test's own: a bus daemon, which can be stopped as a hung one is, and peers
// that take connections as a bus does and never answer, or answer as no bus does.
#include "tests/tools/Patience.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <poll.h>
#include <vector>

namespace tavio::test {

// A dbus-daemon with the session's configuration, ended with the fixture; over tcp, one that takes
// the logins a bus daemon takes there (not EXTERNAL, which it cannot check on tcp: DBUS_COOKIE_SHA1).
class PrivateBus {
public:
    explicit PrivateBus(bool tcp = false) {
        QStringList arguments{QStringLiteral("--nofork"), QStringLiteral("--print-address=1")};
        if (tcp) {
            QFile config(m_dir.filePath(QStringLiteral("tcp.conf")));
            if (!config.open(QIODevice::WriteOnly))
                return;
            config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                         "<busconfig><type>session</type><listen>tcp:host=127.0.0.1,port=0</listen>\n"
                         "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>\n"
                         "</busconfig>\n");
            config.close();
            arguments << QStringLiteral("--config-file=") + config.fileName();
        } else {
            arguments << QStringLiteral("--session");
        }
        m_daemon.start(QStringLiteral("dbus-daemon"), arguments);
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
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    bool m_stopped = false;
};

// A peer at a bus address that takes every connection, reads what comes and answers the client's
// first line of the login (if at all) as its script says: to a client, a bus that never answers, or
// one that answers as no bus does. It runs on a thread of its own, so it answers however long the
// test's thread is busy.
class HostileBus {
public:
    enum class Script {
        silent,      // never writes
        stream,      // an endless line, as fast as the client takes it
        nonsense,    // a line that is no answer of the protocol, then nothing
        rejected,    // rejects the login, listing the mechanisms a bus daemon lists, then nothing
        rejectsAll,  // rejects the login, listing only a mechanism no D-Bus library offers
        loginOnly,   // lets the client in, then never answers its Hello
        closes,      // closes every connection at once
        answersOnce, // the first connection: in, and a reply to its Hello; every later one: nothing
    };
    enum class Where { file, abstract, tcp };

    explicit HostileBus(Script script, Where where = Where::file) : m_script(script) {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        onThread([this, where] { listen(where); });
    }
    ~HostileBus() {
        QThread *home = QThread::currentThread();
        onThread([this, home] {
            m_local.reset();
            m_tcp.reset();
            m_context.moveToThread(home);
        });
        m_thread.quit();
        m_thread.wait();
    }
    HostileBus(const HostileBus &) = delete;
    HostileBus &operator=(const HostileBus &) = delete;

    // Empty when it could not listen.
    QString address() const { return m_address; }
    // The connections taken so far, those still queued included: the peer's thread takes each in turn
    // (a take of its own beside it could wait in accept() for one the thread took first).
    int connections() {
        const QDeadlineTimer patience(kPatienceMs);
        for (;;) {
            int taken = 0;
            bool queued = false;
            onThread([this, &taken, &queued] {
                const qintptr listening = m_local ? m_local->socketDescriptor()
                                          : m_tcp ? m_tcp->socketDescriptor()
                                                  : -1;
                pollfd waiting{int(listening), POLLIN, 0};
                queued = listening >= 0 && ::poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN);
                taken = m_connections;
            });
            if (!queued || patience.hasExpired())
                return taken;
        }
    }

private:
    template <class Work> void onThread(Work work) {
        QMetaObject::invokeMethod(&m_context, std::move(work), Qt::BlockingQueuedConnection);
    }

    void listen(Where where) {
        if (where == Where::tcp) {
            m_tcp.emplace();
            if (!m_tcp->listen(QHostAddress::LocalHost))
                return;
            m_address = QStringLiteral("tcp:host=127.0.0.1,port=%1").arg(m_tcp->serverPort());
            QObject::connect(&*m_tcp, &QTcpServer::newConnection, &*m_tcp, [this] {
                while (QTcpSocket *client = m_tcp->nextPendingConnection())
                    take(client);
            });
            return;
        }
        m_local.emplace();
        if (where == Where::abstract)
            m_local->setSocketOptions(QLocalServer::AbstractNamespaceOption);
        const QString name =
            where == Where::abstract
                ? QStringLiteral("tavio-hostile-bus-%1-%2").arg(QCoreApplication::applicationPid()).arg(quintptr(this))
                : m_dir.filePath(QStringLiteral("bus"));
        if (!m_local->listen(name))
            return;
        m_address = (where == Where::abstract ? QStringLiteral("unix:abstract=") : QStringLiteral("unix:path=")) + name;
        QObject::connect(&*m_local, &QLocalServer::newConnection, &*m_local, [this] {
            while (QLocalSocket *client = m_local->nextPendingConnection())
                take(client);
        });
    }

    void take(QIODevice *client) {
        const int number = ++m_connections;
        if (m_script == Script::closes) {
            client->close();
            return;
        }
        struct Heard {
            QByteArray bytes;
            bool loginAnswered = false;
            bool helloAnswered = false;
        };
        auto heard = std::make_shared<Heard>();
        QObject::connect(client, &QIODevice::readyRead, client, [this, client, heard, number] {
            heard->bytes.append(client->readAll());
            if (!heard->loginAnswered && heard->bytes.contains("\r\n")) {
                heard->loginAnswered = true;
                answer(client, number);
            }
            // The Hello after "BEGIN", a message's fixed part at least: answered with a method return
            // (little-endian, protocol 1, no body, serial 1, no fields), enough of a reply for a probe.
            const qsizetype begin = heard->bytes.indexOf("BEGIN\r\n");
            if (m_script == Script::answersOnce && number == 1 && !heard->helloAnswered && begin >= 0 &&
                heard->bytes.size() >= begin + 7 + 16) {
                heard->helloAnswered = true;
                client->write(QByteArray("l\2\0\1\0\0\0\0\1\0\0\0\0\0\0\0", 16));
            }
        });
    }

    void answer(QIODevice *client, int number) {
        switch (m_script) {
        case Script::silent:
        case Script::closes:
            break;
        case Script::stream: {
            const auto more = [client] {
                while (client->isOpen() && client->bytesToWrite() < 64 * 1024)
                    client->write(QByteArray(16 * 1024, 'x'));
            };
            QObject::connect(client, &QIODevice::bytesWritten, client, more);
            more();
            break;
        }
        case Script::nonsense:
            client->write("HELLO THERE\r\n");
            break;
        case Script::rejected:
            client->write("REJECTED EXTERNAL DBUS_COOKIE_SHA1 ANONYMOUS\r\n");
            break;
        case Script::rejectsAll:
            client->write("REJECTED KERBEROS_V4\r\n");
            break;
        case Script::loginOnly:
            client->write("OK 0123456789abcdef0123456789abcdef\r\n");
            break;
        case Script::answersOnce:
            if (number == 1)
                client->write("OK 0123456789abcdef0123456789abcdef\r\n");
            break;
        }
    }

    const Script m_script;
    QTemporaryDir m_dir;
    QThread m_thread;
    QObject m_context; // on m_thread, as the servers and their clients are
    std::optional<QLocalServer> m_local;
    std::optional<QTcpServer> m_tcp;
    QString m_address;
    int m_connections = 0;
};

// The kinds of bus that take connections and give no usable answer, by the names rows of a table give
// them: a stopped bus daemon (no script) and peers of the test's own.
struct UnusableKind {
    const char *name;
    std::optional<HostileBus::Script> script;
    HostileBus::Where where = HostileBus::Where::file;
    bool answersAtOnce = false; // else a client waits for an answer until it gives up
};
inline const std::vector<UnusableKind> kUnusableKinds{
    {"a stopped bus daemon", std::nullopt},
    {"a socket that takes connections and never answers", HostileBus::Script::silent},
    {"a tcp listener that never answers", HostileBus::Script::silent, HostileBus::Where::tcp},
    {"an endless line", HostileBus::Script::stream, HostileBus::Where::file, true},
    {"a nonsense answer, then nothing", HostileBus::Script::nonsense, HostileBus::Where::file, true},
    {"a rejected login, then nothing", HostileBus::Script::rejected},
    {"a login let in, then no answer to Hello", HostileBus::Script::loginOnly},
};

// A bus of one of kUnusableKinds, by its name.
class UnusableBus {
public:
    explicit UnusableBus(const QString &name) {
        const auto kind = std::find_if(kUnusableKinds.cbegin(), kUnusableKinds.cend(),
                                       [&name](const UnusableKind &k) { return name == QLatin1String(k.name); });
        if (kind == kUnusableKinds.cend())
            return;
        if (kind->script) {
            m_peer.emplace(*kind->script, kind->where);
            m_address = m_peer->address();
        } else if (m_daemon.emplace(); !m_daemon->address().isEmpty() && m_daemon->stop()) {
            m_address = m_daemon->address();
        }
    }
    // Empty when it could not be made.
    QString address() const { return m_address; }
    // The connections a peer took; nullopt for a daemon, which cannot tell.
    std::optional<int> connections() { return m_peer ? std::optional(m_peer->connections()) : std::nullopt; }

private:
    std::optional<PrivateBus> m_daemon;
    std::optional<HostileBus> m_peer;
    QString m_address;
};

} // namespace tavio::test
