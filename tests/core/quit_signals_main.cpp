// A child for tst_quit_signals: the app's quit on signals with a watch-history writer that never
// answers (a disk that stalls). It prints "ready" once the signals are taken, "waiting" when the
// loop has ended and the bounded wait for the writer begins, then "not written" when that wait is
// over, and ends with the loop's status as the app does. The one argument is the bound in ms.
#include "Tavio_tvOS/core/QuitSignals.h"
#include "Tavio_tvOS/watch_history/WatchedStoreWriter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>

#include <cstdio>
#include <cstdlib>

namespace {

void say(const char *line) {
    std::puts(line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quit_signals_child <bound in ms>\n");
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
    const int code = QCoreApplication::exec();
    say("waiting");
    say(writer.waitUntilIdle(QDeadlineTimer(bound)) ? "written" : "not written");
    // As the app does when its writer is stuck: the teardown would wait for it again.
    std::_Exit(code);
}
