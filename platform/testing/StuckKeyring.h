#pragma once

// Test helper: makes the private test keyring stuck. run-with-keyring.sh gives its keyring's process
// id in TAVIO_TEST_KEYRING_PID; stopping that process leaves the Secret Service on the bus, taking
// every call and answering none, as a locked or hung keyring does. It goes on when resumed, or when
// this object goes.

#include <QtGlobal>

#include <csignal>
#include <sys/types.h>

namespace platform::testing {

class StuckKeyring {
public:
    StuckKeyring() : m_pid(pid_t(qEnvironmentVariableIntValue("TAVIO_TEST_KEYRING_PID"))) {
        m_stopped = m_pid > 0 && ::kill(m_pid, SIGSTOP) == 0;
    }
    ~StuckKeyring() { resume(); }
    StuckKeyring(const StuckKeyring &) = delete;
    StuckKeyring &operator=(const StuckKeyring &) = delete;

    // Whether the keyring was stopped (false without a test keyring).
    bool isStuck() const { return m_stopped; }
    void resume() {
        if (m_stopped)
            ::kill(m_pid, SIGCONT);
        m_stopped = false;
    }

private:
    pid_t m_pid;
    bool m_stopped = false;
};

} // namespace platform::testing
