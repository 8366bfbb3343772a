#include "platform/ChildProcess.h"

#include <QProcess>

#include <csignal>

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {

namespace {

// Runs in the child between fork and exec: only async-signal-safe calls.
void prepareChild() {
    ::setpgid(0, 0);
    // Every descriptor above the standard three closes at exec. Marking them, rather than closing
    // them, keeps QProcess's own pipe (close-on-exec already) that reports a failed exec.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    rlimit limit{};
    const rlim_t last =
        ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur : rlim_t(65536);
    for (rlim_t fd = 3; fd < last; ++fd)
        ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
}

} // namespace

void isolateChild(QProcess &process) {
    process.setChildProcessModifier(prepareChild);
}

void adoptChildGroup(const QProcess &process) {
    const qint64 pid = process.processId();
    if (pid > 0)
        ::setpgid(pid_t(pid), pid_t(pid)); // fails harmlessly once the child has exec'd
}

void endChildGroup(QProcess &process) {
    const qint64 pid = process.processId();
    if (process.state() == QProcess::NotRunning || pid <= 0)
        return;
    ::kill(-pid_t(pid), SIGKILL);
    process.kill();
}

} // namespace platform
