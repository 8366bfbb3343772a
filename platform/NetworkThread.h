#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>

class QNetworkAccessManager;

namespace platform {

// A thread of its own for network requests, so they leave and their answers are read while the GUI
// thread is busy, with one QNetworkAccessManager made there at its first use. Started when made;
// ended as the application object goes, while it still delivers events: the manager and its replies
// are deleted on the thread, whatever their requests stand at, and the network stack's own thread
// ends with every object of theirs (once the application object is gone, Qt delivers no event, and
// the stack's objects that wait for one would stay). Made once and kept for the life of the process:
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
    // Ends every network thread made, each with its manager and replies, and waits until they have
    // ended. Run by the application object's destructor before it stops delivering events.
    static void endAll();

    QThread m_thread;
    // Written as the thread ends, read from any thread (libVLC's among them).
    std::atomic<QObject *> m_context = nullptr;
    std::mutex m_contextMutex; // held while work is posted to the context and while it is deleted
    QNetworkAccessManager *m_manager = nullptr;
};

} // namespace platform
