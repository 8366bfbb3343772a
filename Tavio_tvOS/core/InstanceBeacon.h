#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QLocalServer;
class QLocalSocket;
class QWindow;

namespace tavio {

// Lets a refused second start ask the running instance on the same data to come forward, as a
// launcher or remote cannot give the keys back by itself. The running instance listens on a local
// socket named after its watch history's lock file, in the user's private runtime folder (owned by
// the user, no access for others); the refused start sends one fixed, tiny message there and is
// answered once it was taken. Anything else that arrives is dropped unread beyond the message's
// length, and a client that reconnects without pause is held back by the system's listen queue
// instead of by this thread.
class InstanceBeacon : public QObject {
    Q_OBJECT

public:
    explicit InstanceBeacon(const QString &lockPath, QObject *parent = nullptr);
    ~InstanceBeacon() override;

    // The running instance: listens, and on each ask emits comeForwardAsked(), when a window is
    // given brings it forward (shown, raised, asking for the keys; without a window manager it
    // takes the input focus), and answers. False when it cannot listen (no private runtime folder,
    // something other than a socket at the socket's path, no socket).
    bool listen(QWindow *window = nullptr);
    // The refused start: asks the instance listening for the same data to come forward. True once
    // it answered that it took the ask; false when none listens or no answer came within
    // `timeoutMs` (an ask that arrives while the instance is busy with other connections waits its
    // turn within that time). Blocks the calling thread.
    bool askToComeForward(int timeoutMs = 5000) const;

    // Where the socket is; empty when there is no private runtime folder to put it in.
    QString socketPath() const { return m_socketPath; }
    // The one message a refused start sends.
    static QByteArray message();

    InstanceBeacon(const InstanceBeacon &) = delete;
    InstanceBeacon &operator=(const InstanceBeacon &) = delete;

Q_SIGNALS:
    void comeForwardAsked();

private:
    void accept();
    void take(QLocalSocket *socket);
    void read(QLocalSocket *socket);
    void comeForward();

    QString m_socketPath;
    QLocalServer *m_server = nullptr;
    QPointer<QWindow> m_window;
    int m_open = 0;  // connections being read
    int m_taken = 0; // connections taken since the last rest
    QTimer m_rest;   // while active, nothing more is taken
};

} // namespace tavio
