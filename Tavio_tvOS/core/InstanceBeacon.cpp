#include "Tavio_tvOS/core/InstanceBeacon.h"

#include "Tavio_tvOS/core/CoreLog.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavio {

namespace {

// Asks being read at once.
constexpr int kMaxOpen = 4;
// After each group of kMaxOpen connections taken, nothing is taken for this long: a client that
// reconnects without pause costs this thread a few connections a second, while the system's listen
// queue holds the rest back or refuses them. A real ask waits there for its turn.
constexpr int kRestMs = 250;
// The listen queue the system keeps for this socket, beyond the connections Qt has accepted (Linux
// holds one more than this).
constexpr int kListenQueue = kMaxOpen;
// How long an ask may take to arrive before its connection is dropped. A refused start writes it as
// soon as it is connected, and an ask waiting behind silent connections is taken well within its
// own wait.
constexpr int kReadTimeoutMs = 2000;

// What the running instance answers once it took an ask.
QByteArray answer() {
    return QByteArrayLiteral("tavio:coming\n");
}

// One socket per watch history, wherever the path to it went through: named by a digest of the
// lock file's real path, which also keeps the name short enough for a local socket.
QString socketPathFor(const QString &lockPath) {
    // Qt makes sure it is the user's own and closed to others.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    const QFileInfo lock(lockPath);
    const QString real = QDir(lock.absolutePath()).canonicalPath();
    const QString key = real.isEmpty() ? lock.absoluteFilePath() : real + QLatin1Char('/') + lock.fileName();
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return folder + QStringLiteral("/tavio-%1.beacon").arg(QString::fromLatin1(digest));
}

// What stands at `path` when it is neither a socket nor missing, in words; empty otherwise.
QString notASocket(const QString &path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || S_ISSOCK(status.st_mode))
        return {};
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("%1 is a folder, not a socket").arg(path);
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("%1 is a symbolic link, not a socket").arg(path);
    if (S_ISREG(status.st_mode))
        return QStringLiteral("%1 is a file, not a socket").arg(path);
    return QStringLiteral("%1 is not a socket").arg(path);
}

// A socket descriptor closed when it goes out of scope.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Makes the socket's blocking calls give up when `deadline` passes (zero would mean never).
void limitWaits(int fd, const QDeadlineTimer &deadline) {
    const qint64 ms = std::max<qint64>(deadline.remainingTime(), 1);
    const timeval limit{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000 * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

} // namespace

InstanceBeacon::InstanceBeacon(const QString &lockPath, QObject *parent)
    : QObject(parent), m_socketPath(socketPathFor(lockPath)) {
    m_rest.setSingleShot(true);
    m_rest.setInterval(kRestMs);
    connect(&m_rest, &QTimer::timeout, this, &InstanceBeacon::accept);
}

InstanceBeacon::~InstanceBeacon() = default;

QByteArray InstanceBeacon::message() {
    return QByteArrayLiteral("tavio:come-forward\n");
}

bool InstanceBeacon::listen(QWindow *window) {
    if (m_server)
        return true;
    if (m_socketPath.isEmpty()) {
        qCWarning(lcCore) << "No private runtime folder: a second start cannot bring this one forward";
        return false;
    }
    // This instance holds the history's lock, so a socket found there is an ended holder's; anything
    // else is not ours to remove.
    if (const QString problem = notASocket(m_socketPath); !problem.isEmpty()) {
        qCWarning(lcCore).noquote() << "A second start cannot bring this one forward:" << problem;
        return false;
    }
    QLocalServer::removeServer(m_socketPath);
    m_window = window;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Qt stops accepting once a few connections it accepted wait to be taken (with this limit, Qt 6.4
    // holds up to three), and the system's listen queue holds the next few back while this one
    // rests.
    m_server->setMaxPendingConnections(1);
    m_server->setListenBacklogSize(kListenQueue);
    if (!m_server->listen(m_socketPath)) {
        qCWarning(lcCore).noquote() << "A second start cannot bring this one forward:" << m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &InstanceBeacon::accept);
    return true;
}

void InstanceBeacon::accept() {
    // A connection waiting to be taken reads no more than the ask either: this runs as Qt accepts
    // each one, before anything is read from it.
    for (QObject *child : m_server->children()) {
        if (auto *socket = qobject_cast<QLocalSocket *>(child))
            socket->setReadBufferSize(message().size());
    }
    while (m_open < kMaxOpen && !m_rest.isActive()) {
        QLocalSocket *socket = m_server->nextPendingConnection();
        if (!socket)
            return;
        if (++m_taken == kMaxOpen) {
            m_taken = 0;
            m_rest.start();
        }
        take(socket);
    }
}

void InstanceBeacon::take(QLocalSocket *socket) {
    ++m_open;
    // A slot that frees lets the next waiting connection in, once this one is gone.
    connect(socket, &QObject::destroyed, this, [this] {
        --m_open;
        QMetaObject::invokeMethod(this, &InstanceBeacon::accept, Qt::QueuedConnection);
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kReadTimeoutMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    read(socket); // it may all be there already, its sender even gone
}

void InstanceBeacon::read(QLocalSocket *socket) {
    const QByteArray expected = message();
    if (socket->bytesAvailable() < expected.size()) {
        if (socket->state() != QLocalSocket::ConnectedState) {
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    if (socket->read(expected.size()) != expected) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    comeForward();
    // The sender learns that its ask was taken; the connection closes once the answer is out.
    socket->write(answer());
    socket->disconnectFromServer();
}

void InstanceBeacon::comeForward() {
    Q_EMIT comeForwardAsked();
    if (!m_window)
        return;
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->raise();
    // With a window manager this asks it for the keys; without one the window takes the input focus.
    m_window->requestActivate();
}

bool InstanceBeacon::askToComeForward(int timeoutMs) const {
    if (m_socketPath.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(m_socketPath);
    sockaddr_un address{};
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const QDeadlineTimer deadline(timeoutMs);
    const Descriptor socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (socket.fd < 0)
        return false;

    // While the running instance rests, the system holds the connection back until it is let in or
    // the wait is over.
    for (;;) {
        limitWaits(socket.fd, deadline);
        if (::connect(socket.fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            break;
        if (errno != EINTR || deadline.hasExpired())
            return false;
    }
    const QByteArray ask = message();
    limitWaits(socket.fd, deadline);
    if (::send(socket.fd, ask.constData(), size_t(ask.size()), MSG_NOSIGNAL) != ask.size())
        return false;

    const QByteArray expected = answer();
    QByteArray answered;
    while (answered.size() < expected.size()) {
        pollfd readable{socket.fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, int(std::max<qint64>(deadline.remainingTime(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[64];
        const qsizetype wanted = std::min<qsizetype>(expected.size() - answered.size(), qsizetype(sizeof buffer));
        const ssize_t got = ::recv(socket.fd, buffer, size_t(wanted), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        answered.append(buffer, got);
    }
    return answered == expected;
}

} // namespace tavio
