#include "Tavio_tvOS/core/InstanceBeacon.h"

#include "Tavio_tvOS/core/CoreLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

namespace tavio {

namespace {

// Asks being read at once; more are closed unread.
constexpr int kMaxOpen = 4;
// How long an ask may take to arrive before its connection is dropped.
constexpr int kReadTimeoutMs = 5000;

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

} // namespace

InstanceBeacon::InstanceBeacon(const QString &lockPath, QObject *parent)
    : QObject(parent), m_socketPath(socketPathFor(lockPath)) {}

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
    m_window = window;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(kMaxOpen);
    // This instance holds the history's lock, so a socket found there is an ended holder's.
    QLocalServer::removeServer(m_socketPath);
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
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (m_open >= kMaxOpen) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_open;
        connect(socket, &QObject::destroyed, this, [this] { --m_open; });
        // Never more than the message is taken in.
        socket->setReadBufferSize(message().size());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kReadTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        read(socket); // it may all be there already
    }
}

void InstanceBeacon::read(QLocalSocket *socket) {
    const QByteArray expected = message();
    if (socket->bytesAvailable() < expected.size())
        return;
    const bool asked = socket->read(expected.size()) == expected;
    socket->abort();
    socket->deleteLater();
    if (!asked)
        return;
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
    QLocalSocket socket;
    socket.connectToServer(m_socketPath, QIODevice::WriteOnly);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    const QByteArray ask = message();
    if (socket.write(ask) != ask.size())
        return false;
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeoutMs))
            return false;
    }
    socket.disconnectFromServer();
    return true;
}

} // namespace tavio
