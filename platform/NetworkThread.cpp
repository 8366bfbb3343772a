#include "platform/NetworkThread.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

namespace platform {

NetworkThread::NetworkThread(const QString &name) : m_context(new QObject) {
    m_thread.setObjectName(name);
    m_context.load()->moveToThread(&m_thread);
    // Emitted on the thread as it ends: its objects go there (a manager's replies with it).
    QObject::connect(&m_thread, &QThread::finished, [this] {
        delete m_manager;
        m_manager = nullptr;
        delete m_context.exchange(nullptr);
    });
    m_thread.start();
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QObject::connect(app, &QObject::destroyed, [this] {
            m_thread.quit();
            m_thread.wait();
        });
    }
}

bool NetworkThread::run(std::function<void()> work) {
    QObject *context = m_context.load();
    if (!QCoreApplication::instance() || !context || !m_thread.isRunning())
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
