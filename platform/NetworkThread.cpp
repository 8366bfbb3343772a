#include "platform/NetworkThread.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

#include <vector>

namespace platform {

namespace {

std::mutex threadsMutex;

// Every network thread made; none is ever deleted.
std::vector<NetworkThread *> &threads() {
    static auto *all = new std::vector<NetworkThread *>;
    return *all;
}

} // namespace

void NetworkThread::endAll() {
    std::vector<NetworkThread *> all;
    {
        const std::lock_guard lock(threadsMutex);
        all = threads();
    }
    for (NetworkThread *network : all) {
        network->m_thread.quit();
        network->m_thread.wait();
    }
}

NetworkThread::NetworkThread(const QString &name) : m_context(new QObject) {
    m_thread.setObjectName(name);
    m_context.load()->moveToThread(&m_thread);
    // Emitted on the thread as it ends: its objects go there (a manager's replies with it).
    QObject::connect(&m_thread, &QThread::finished, [this] {
        delete m_manager;
        m_manager = nullptr;
        const std::lock_guard lock(m_contextMutex);
        delete m_context.exchange(nullptr);
    });
    m_thread.start();
    {
        const std::lock_guard lock(threadsMutex);
        threads().push_back(this);
    }
    // Each thread adds it, and the first call ends them all: a thread ended stays ended.
    qAddPostRoutine(&NetworkThread::endAll);
}

bool NetworkThread::run(std::function<void()> work) {
    if (!QCoreApplication::instance() || !m_thread.isRunning())
        return false;
    const std::lock_guard lock(m_contextMutex);
    QObject *context = m_context.load();
    if (!context)
        return false;
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
    return true;
}

QNetworkAccessManager *NetworkThread::manager() {
    if (!m_manager)
        m_manager = new QNetworkAccessManager;
    return m_manager;
}

} // namespace platform
