#pragma once
// The end of a test process that looked for buses as the app does (platform/SessionBus.h): a look
// that never ended (a failed row's) holds QtDBus's teardown without end, so the process then ends
// without the teardown, with the status QtTest gave.
#include "platform/SessionBus.h"

#include <cstdio>
#include <cstdlib>

namespace tavio::test {

inline int endedWithoutBusWork(int status) {
    if (platform::busWorkRunning()) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

} // namespace tavio::test
