#include "tests/fakes/ServerThread.h"

namespace fakes {

ServerThread::ServerThread(quint16 port) {
    m_thread.setObjectName(QStringLiteral("fake-service"));
    m_service = new FakeService;
    m_service->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        m_service, [this, port] { m_listening = m_service->listen(port); }, Qt::BlockingQueuedConnection);
}

ServerThread::~ServerThread() {
    // The sockets and timers belong to the service's thread, so it is torn down there.
    QMetaObject::invokeMethod(
        m_service, [this] { delete m_service; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

} // namespace fakes
