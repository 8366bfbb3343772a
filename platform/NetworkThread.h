#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

class QNetworkAccessManager;

namespace platform {

// A thread of its own for network requests, so they leave and their answers are read while the GUI
// thread is busy, with one QNetworkAccessManager made there at its first use. Started when made; ended
// with the application object, its manager and context deleted on it as it ends. Made once and kept
// for the life of the process:
//   static NetworkThread *network = new NetworkThread(QStringLiteral("http-network"));
class NetworkThread {
public:
    explicit NetworkThread(const QString &name);
    NetworkThread(const NetworkThread &) = delete;
    NetworkThread &operator=(const NetworkThread &) = delete;

    // Lives on the thread: the target of invokeMethod and the context of connections there. Null once
    // the thread has ended. Any thread.
    QObject *context() const { return m_context.load(); }
    // Runs `work` on the thread. False when there is no application or the thread has ended.
    bool run(std::function<void()> work);
    // On the thread only.
    QNetworkAccessManager *manager();

private:
    QThread m_thread;
    // Written as the thread ends, read from any thread (libVLC's among them).
    std::atomic<QObject *> m_context = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
};

} // namespace platform
