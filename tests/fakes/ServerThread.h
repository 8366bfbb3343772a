#pragma once

#include "tests/fakes/FakeService.h"

#include <QThread>

namespace fakes {

// A FakeService that lives and answers on its own thread, for code under test that blocks the
// thread it runs on (a player, a synchronous page load). Configure and inspect it through
// service() from any thread; routes, drops and the request log are thread-safe.
class ServerThread {
public:
    explicit ServerThread(quint16 port = 0);
    ~ServerThread();
    ServerThread(const ServerThread &) = delete;
    ServerThread &operator=(const ServerThread &) = delete;

    bool isListening() const { return m_listening; }
    FakeService &service() { return *m_service; }
    QUrl baseUrl() const { return m_service->baseUrl(); }

private:
    QThread m_thread;
    FakeService *m_service = nullptr;
    bool m_listening = false;
};

} // namespace fakes
