#include "platform/ChildProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <optional>

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

// Runs in the child between fork and exec: only async-signal-safe calls. `last` is one past the
// highest descriptor the child may hold, read before the fork.
void prepareChild(rlim_t last) {
    ::setpgid(0, 0);
    // Every descriptor above the standard three closes at exec. Marking them, rather than closing
    // them, keeps QProcess's own pipe (close-on-exec already) that reports a failed exec.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    for (rlim_t fd = 3; fd < last; ++fd)
        ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
}

constexpr char kMarkName[] = "TAVIO_CHILD_TREE";

// A process as /proc tells it.
struct Process {
    qint64 pid = 0;
    qint64 parent = 0;
    qint64 group = 0;
    quint64 started = 0; // in clock ticks since boot: with the id, which process it is
};

std::optional<Process> readProcess(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "pid (name) state ppid pgrp session ... starttime ...": the name may hold anything, even ") ".
    const QByteArray line = file.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return std::nullopt;
    return Process{pid, fields.at(1).toLongLong(), fields.at(2).toLongLong(), fields.at(19).toULongLong()};
}

// Every process there is, by its parent.
QMultiHash<qint64, Process> processesByParent() {
    QMultiHash<qint64, Process> byParent;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        if (const std::optional<Process> process = readProcess(pid))
            byParent.insert(process->parent, *process);
    }
    return byParent;
}

// Whether the environment `pid` was started with holds `entry` ("NAME=value"). A zombie's reads empty.
bool carries(qint64 pid, const QByteArray &entry) {
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    return file.open(QIODevice::ReadOnly) && file.readAll().split('\0').contains(entry);
}

// The processes of a tree as /proc shows them now: the children of `self` that `belongs` takes or
// that are in the group of a process in `killed` (which, gone before its environment was read, may
// have left the app a child of its own that has ended too), whatever sits under them, and whatever
// sits under a process in `killed`, which may have left /proc before its children were read.
template <typename Belongs>
QList<Process> treeUnder(qint64 self, const Belongs &belongs, const QHash<qint64, Process> &killed) {
    const QMultiHash<qint64, Process> byParent = processesByParent();
    QList<Process> tree = killed.values();
    QSet<qint64> seen;
    QSet<qint64> groups;
    for (const Process &process : std::as_const(tree)) {
        seen.insert(process.pid);
        groups.insert(process.group);
    }
    const auto add = [&](const Process &process) {
        if (!seen.contains(process.pid)) {
            seen.insert(process.pid);
            tree.append(process);
        }
    };
    for (const Process &child : byParent.values(self)) {
        if (belongs(child) || groups.contains(child.group))
            add(child);
    }
    for (qsizetype i = 0; i < tree.size(); ++i) {
        for (const Process &child : byParent.values(tree.at(i).pid))
            add(child);
    }
    return tree;
}

// Kills `process`, through a handle on the process itself, so that a signal never reaches another
// that was given its id meanwhile.
// (By the system call: this C library declares its wrappers for C alone.)
void kill(const Process &process) {
    const int handle = int(::syscall(SYS_pidfd_open, pid_t(process.pid), 0U));
    if (handle < 0 && errno != ENOSYS)
        return; // gone
    const std::optional<Process> now = readProcess(process.pid);
    if (now && now->started == process.started) {
        if (handle >= 0)
            ::syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0U);
        else
            ::kill(pid_t(process.pid), SIGKILL);
    }
    if (handle >= 0)
        ::close(handle);
}

// Reaps the killed processes of trees that come to the app, each by its own id once it has ended: never
// a wait for any child, which would take the status of a child that QProcess waits for.
class Reaper final : public QObject {
public:
    static void take(const QList<Process> &processes) {
        static QPointer<Reaper> reaper;
        if (processes.isEmpty() || !QCoreApplication::instance())
            return;
        if (!reaper)
            reaper = new Reaper(QCoreApplication::instance());
        reaper->m_waiting += processes;
        reaper->m_delay = kFirstDelayMs;
        reaper->m_timer.start(kFirstDelayMs);
    }

private:
    static constexpr int kFirstDelayMs = 10;
    static constexpr int kLastDelayMs = 1000;

    explicit Reaper(QObject *parent) : QObject(parent) {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &Reaper::poll);
    }
    void poll() {
        const qint64 self = ::getpid();
        m_waiting.removeIf([self](const Process &process) {
            const std::optional<Process> now = readProcess(process.pid);
            if (!now || now->started != process.started)
                return true; // gone: its parent of the time reaped it
            if (now->parent != self)
                return false; // still under a parent of the tree that is ending
            const pid_t reaped = ::waitpid(pid_t(process.pid), nullptr, WNOHANG);
            return reaped > 0 || (reaped < 0 && errno != EINTR);
        });
        if (m_waiting.isEmpty())
            return;
        m_delay = std::min(m_delay * 2, kLastDelayMs);
        m_timer.start(m_delay);
    }

    QList<Process> m_waiting;
    QTimer m_timer;
    int m_delay = kFirstDelayMs;
};

} // namespace

void isolateChild(QProcess &process) {
    // Read here: getrlimit is not among the calls a child may make between fork and exec.
    rlimit limit{};
    const rlim_t last =
        ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur : rlim_t(65536);
    process.setChildProcessModifier([last] { prepareChild(last); });
}

ChildTree::ChildTree(QProcess &process) {
    // Once, before the first child: from then on what a descendant leaves behind comes to the app
    // rather than to init, where end() finds it. The app starts no children but these trees; an
    // orphan of another's helper that came to it and ended would wait as a zombie for the app's end,
    // since the app reaps only what it killed, each by its id.
    [[maybe_unused]] static const bool subreaper = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    static std::atomic<quint64> serial{0};
    m_mark = QByteArray::number(qint64(::getpid())) + '.' + QByteArray::number(++serial);
    isolateChild(process);
    QProcessEnvironment environment = process.processEnvironment();
    if (environment.isEmpty())
        environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kMarkName), QString::fromLatin1(m_mark));
    process.setProcessEnvironment(environment);
}

void ChildTree::started(const QProcess &process) {
    m_leader = process.processId();
    if (m_leader > 0)
        ::setpgid(pid_t(m_leader), pid_t(m_leader)); // fails harmlessly once the child has exec'd
}

void ChildTree::end(const QProcess &process) {
    // The child's id is its own only until it is reaped; its group's, as long as the group has a member.
    const bool leaderUnreaped = m_leader > 0 && process.state() != QProcess::NotRunning;
    const QByteArray mark = QByteArray(kMarkName) + '=' + m_mark;
    const qint64 self = ::getpid();
    // The child and its group first, by their ids alone: this much holds even without /proc.
    if (leaderUnreaped) {
        ::kill(-pid_t(m_leader), SIGKILL);
        ::kill(pid_t(m_leader), SIGKILL);
    }
    QHash<qint64, Process> killed;
    const auto belongs = [&](const Process &child) {
        return (leaderUnreaped && child.pid == m_leader) || (m_leader > 0 && child.group == m_leader) ||
               carries(child.pid, mark);
    };
    // Rounds until one finds nothing new: a process may have started another just before it was killed.
    for (int round = 0; round < 16; ++round) {
        const QList<Process> tree = treeUnder(self, belongs, killed);
        bool found = false;
        for (const Process &process : std::as_const(tree)) {
            const auto known = killed.constFind(process.pid);
            if (known != killed.cend() && known->started == process.started)
                continue;
            kill(process);
            killed.insert(process.pid, process);
            found = true;
        }
        if (!found)
            break;
    }
    if (leaderUnreaped)
        killed.remove(m_leader); // QProcess reaps it
    Reaper::take(killed.values());
}

} // namespace platform
