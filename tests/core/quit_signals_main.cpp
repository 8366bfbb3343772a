// A child for tst_quit_signals: the app's quit on signals with a watch-history writer that never
// answers (a disk that stalls). It prints "ready" once the signals are taken, "waiting" when the
// loop has ended and the bounded wait for the writer begins, then "not written" when that wait is
// over, and ends with the status the app ends with after such a quit. The first argument is the
// bound in ms; with "hold" as the second, the loop starts only once a line comes on standard input,
// so that signals can reach the process before the loop reads any of them.
#include "Tavio_tvOS/core/QuitSignals.h"
#include "Tavio_tvOS/watch_history/WatchedStoreWriter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void say(const char *line) {
    std::puts(line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const bool hold = argc == 3 && std::strcmp(argv[2], "hold") == 0;
    if (argc != 2 && !hold) {
        std::fprintf(stderr, "usage: quit_signals_child <bound in ms> [hold]\n");
        return 2;
    }
    const qint64 bound = QByteArray(argv[1]).toLongLong();
    tavio::QuitSignals quitSignals;
    if (!quitSignals.isInstalled())
        return 3;
    QSemaphore never;
    tavio::WatchedStoreWriter writer([&never] { never.acquire(); }); // the save's report never returns
    writer.submit(1, {});
    say("ready");
    if (hold) {
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            return 4;
    }
    const int code = QCoreApplication::exec();
    say("waiting");
    const bool written = writer.waitUntilIdle(QDeadlineTimer(bound));
    say(written ? "written" : "not written");
    // As the app does when its writer is stuck: the teardown would wait for it again.
    std::_Exit(tavio::QuitSignals::exitStatus(code, !written));
}
