#pragma once
// For tests that look for buses as the app does (platform/SessionBus.h): a look that never ended (a
// failed row's) holds QtDBus's thread, every later use of QtDBus and QtDBus's teardown, without end.
#include "platform/SessionBus.h"

#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace tavio::test {

// For a row, before what it made on QtDBus goes: a failed row that left a look running ends the run
// there, failed, rather than hang on QtDBus.
inline void endRunIfFailedWithBusWork() {
    if (QTest::currentTestFailed() && platform::busWorkRunning()) {
        std::fputs("A look for a bus never ended and holds QtDBus: the run ends here.\n", stderr);
        std::fflush(nullptr);
        std::_Exit(1);
    }
}

// The end of the process: without the teardown while a look runs, with the status QtTest gave.
inline int endedWithoutBusWork(int status) {
    if (platform::busWorkRunning()) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

} // namespace tavio::test
