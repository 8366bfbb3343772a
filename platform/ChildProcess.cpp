#include "platform/ChildProcess.h"

#include "platform/Logging.h"
#include "platform/testing/ChildReaper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <utility>

#include <dirent.h>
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

// One descriptor kept in reserve for the reads of /proc that end a tree and reap what it killed: let
// go just before them, so that they find one free even when the app has none to spare (its table
// full, or its limit lowered below what it holds), and taken again after. Taken as the program
// loads, so that its number is among the lowest and stays under a limit lowered later. Another
// thread that opens something meanwhile may take it first: the reads then fail as they would without.
std::atomic<int> reserve{::open("/dev/null", O_RDONLY | O_CLOEXEC)};

// Lets the reserve go while it lives.
class SpareDescriptor {
public:
    SpareDescriptor() {
        if (const int fd = reserve.exchange(-1); fd >= 0)
            ::close(fd);
    }
    ~SpareDescriptor() {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        int none = -1;
        if (fd >= 0 && !reserve.compare_exchange_strong(none, fd))
            ::close(fd);
    }
    SpareDescriptor(const SpareDescriptor &) = delete;
    SpareDescriptor &operator=(const SpareDescriptor &) = delete;
};

// A process as /proc tells it.
struct Process {
    qint64 pid = 0;
    qint64 parent = 0;
    qint64 group = 0;
    quint64 started = 0; // in clock ticks since boot: with the id, which process it is
};

// Reads a small file of /proc whole: 0, or why it could not be read (ENOENT or ESRCH: there is no
// such process; EMFILE, ENFILE or ENOMEM: no descriptor or memory to be had).
int readWhole(const QByteArray &path, QByteArray &into) {
    into.clear();
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, qsizetype(n));
        } else if (n == 0 || errno != EINTR) {
            const int error = n < 0 ? errno : 0;
            ::close(fd);
            return error;
        }
    }
}

QByteArray procPath(qint64 pid, const char *file) {
    return "/proc/" + QByteArray::number(pid) + '/' + file;
}

bool isGone(int error) {
    return error == ENOENT || error == ESRCH;
}

// `pid` as /proc tells it now; none when there is no such process, or when it could not be read
// (with `unreadable` set, when given).
std::optional<Process> readProcess(qint64 pid, bool *unreadable = nullptr) {
    QByteArray line;
    const int error = readWhole(procPath(pid, "stat"), line);
    if (unreadable)
        *unreadable = error != 0 && !isGone(error);
    if (error != 0)
        return std::nullopt;
    // "pid (name) state ppid pgrp session ... starttime ...": the name may hold anything, even ") ".
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return std::nullopt;
    return Process{pid, fields.at(1).toLongLong(), fields.at(2).toLongLong(), fields.at(19).toULongLong()};
}

// The children of `pid`, as each of its threads lists those it started or took in.
QList<qint64> childrenOf(qint64 pid) {
    QList<qint64> threads;
    if (DIR *tasks = ::opendir(procPath(pid, "task").constData())) {
        while (const dirent *entry = ::readdir(tasks)) {
            bool number = false;
            const qint64 tid = QByteArray(entry->d_name).toLongLong(&number);
            if (number)
                threads.append(tid);
        }
        ::closedir(tasks);
    }
    QList<qint64> children;
    QByteArray listed;
    for (const qint64 tid : std::as_const(threads)) {
        if (readWhole(procPath(pid, "task/") + QByteArray::number(tid) + "/children", listed) != 0)
            continue;
        for (const QByteArray &child : listed.split(' ')) {
            if (const qint64 id = child.toLongLong(); id > 0)
                children.append(id);
        }
    }
    return children;
}

// Whether the environment `pid` was started with holds `entry` ("NAME=value"). A zombie's reads empty.
bool carries(qint64 pid, const QByteArray &entry) {
    QByteArray environment;
    return readWhole(procPath(pid, "environ"), environment) == 0 && environment.split('\0').contains(entry);
}

// Sends `signal` to `process`, through a handle on the process itself, so that it never reaches
// another that was given its id meanwhile; false when the process is gone. Without a handle (no
// descriptor to be had, or a system without them) it goes by the id, once the process's start time
// says the id is still its own; where even that cannot be read, by the id all the same: a process of
// a tree is a child of the app, which reaps its children on this thread alone, or of a process the
// tree's end has stopped, so its id is not given to another meanwhile.
// (By the system call: this C library declares its wrappers for C alone.)
bool sendSignal(const Process &process, int signal) {
    const int handle = int(::syscall(SYS_pidfd_open, pid_t(process.pid), 0U));
    if (handle < 0 && errno == ESRCH)
        return false;
    bool unreadable = false;
    const std::optional<Process> now = readProcess(process.pid, &unreadable);
    bool sent = false;
    if ((now && now->started == process.started) || unreadable) {
        sent = handle >= 0 ? ::syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0U) == 0
                           : ::kill(pid_t(process.pid), signal) == 0;
    }
    if (handle >= 0)
        ::close(handle);
    return sent;
}

// Reaps the killed processes of trees that come to the app, each by its own id once it has ended: never
// a wait for any child, which would take the status of a child that QProcess waits for. One that has
// not ended within its bound (kGiveUp: a program of another user that the kill did not reach, one held
// in the kernel) is no longer looked at, and the log says so once.
class Reaper final : public QObject {
public:
    static constexpr std::chrono::milliseconds kGiveUp = std::chrono::minutes(5);

    static Reaper *instance() {
        static QPointer<Reaper> reaper;
        if (!reaper && QCoreApplication::instance())
            reaper = new Reaper(QCoreApplication::instance());
        return reaper;
    }
    static void take(const QList<Process> &processes) {
        Reaper *reaper = processes.isEmpty() ? nullptr : instance();
        if (!reaper)
            return;
        for (const Process &process : processes)
            reaper->m_waiting.append({process, reaper->m_clock.elapsed()});
        reaper->m_delay = kFirstDelayMs;
        reaper->m_timer.start(kFirstDelayMs);
    }

    static inline std::chrono::milliseconds giveUp = kGiveUp;
    qsizetype waiting() const { return m_waiting.size(); }
    bool looksAgain() const { return m_timer.isActive(); }

private:
    static constexpr int kFirstDelayMs = 10;
    static constexpr int kLastDelayMs = 1000;

    struct Waiting {
        Process process;
        qint64 since = 0; // ms of m_clock
    };

    explicit Reaper(QObject *parent) : QObject(parent) {
        m_clock.start();
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &Reaper::poll);
    }
    void poll() {
        const qint64 self = ::getpid();
        {
            const SpareDescriptor spare;
            m_waiting.removeIf([self](const Waiting &waiting) {
                const Process &process = waiting.process;
                bool unreadable = false;
                const std::optional<Process> now = readProcess(process.pid, &unreadable);
                if (unreadable)
                    return false; // not known now: asked again on the next round
                if (!now || now->started != process.started)
                    return true; // gone: its parent of the time reaped it
                if (now->parent != self)
                    return false; // still under a parent of the tree that is ending
                const pid_t reaped = ::waitpid(pid_t(process.pid), nullptr, WNOHANG);
                return reaped > 0 || (reaped < 0 && errno != EINTR);
            });
        }
        const qint64 now = m_clock.elapsed();
        const qint64 bound = giveUp.count();
        const qsizetype left = m_waiting.removeIf([now, bound](const Waiting &w) { return now - w.since >= bound; });
        if (left > 0)
            qCWarning(lcPlatform).noquote()
                << QStringLiteral(
                       "%1 killed process(es) of a child's tree did not end within %2 s; no longer waited for")
                       .arg(left)
                       .arg(double(bound) / 1000);
        if (m_waiting.isEmpty())
            return;
        m_delay = std::min(m_delay * 2, kLastDelayMs);
        m_timer.start(m_delay);
    }

    QElapsedTimer m_clock;
    QList<Waiting> m_waiting;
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

bool becomeSubreaper() {
    return ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
}

ChildTree::ChildTree(QProcess &process) {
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
    const qint64 appGroup = ::getpgrp();
    // The child and its group first, stopped by their ids alone: none of them ends or starts another
    // from here on, so a helper one of them moved out of the group and out of the mark's reach is
    // still found under the one that started it.
    if (leaderUnreaped) {
        ::kill(-pid_t(m_leader), SIGSTOP);
        ::kill(pid_t(m_leader), SIGSTOP);
    }
    QHash<qint64, Process> tree; // found and stopped
    QSet<qint64> groups;
    if (m_leader > 0)
        groups.insert(m_leader);
    const auto belongs = [&](const Process &child) {
        return (leaderUnreaped && child.pid == m_leader) || groups.contains(child.group) || carries(child.pid, mark);
    };
    std::optional<SpareDescriptor> spare(std::in_place); // the reads of /proc from here go through the reserve
    // Each process found is stopped before its children are read; rounds over the app's own children
    // until one finds nothing new, for what a process left the app just before it was stopped.
    for (int round = 0; round < 16; ++round) {
        QList<Process> found;
        for (const qint64 pid : childrenOf(self)) {
            if (tree.contains(pid))
                continue;
            if (const std::optional<Process> child = readProcess(pid); child && belongs(*child))
                found.append(*child);
        }
        if (found.isEmpty())
            break;
        for (qsizetype i = 0; i < found.size(); ++i) {
            const Process process = found.at(i);
            if (tree.contains(process.pid))
                continue;
            sendSignal(process, SIGSTOP);
            tree.insert(process.pid, process);
            if (process.group != appGroup) // one that joined the app's group takes no more of it along
                groups.insert(process.group);
            for (const qint64 pid : childrenOf(process.pid)) {
                if (tree.contains(pid))
                    continue;
                if (const std::optional<Process> child = readProcess(pid))
                    found.append(*child);
            }
        }
    }
    for (const Process &process : std::as_const(tree))
        sendSignal(process, SIGKILL);
    spare.reset();
    // The child and its group by their ids as well: this much holds even where /proc could not be read.
    if (leaderUnreaped) {
        ::kill(-pid_t(m_leader), SIGKILL);
        ::kill(pid_t(m_leader), SIGKILL);
        tree.remove(m_leader); // QProcess reaps it
    }
    Reaper::take(tree.values());
}

namespace testing {

std::chrono::milliseconds setReaperGiveUp(std::chrono::milliseconds bound) {
    return std::exchange(Reaper::giveUp, bound);
}

bool handToReaper(qint64 pid) {
    const std::optional<Process> process = readProcess(pid);
    if (process)
        Reaper::take({*process});
    return process.has_value();
}

qsizetype reaperWaiting() {
    const Reaper *reaper = Reaper::instance();
    return reaper ? reaper->waiting() : 0;
}

bool reaperLooksAgain() {
    const Reaper *reaper = Reaper::instance();
    return reaper && reaper->looksAgain();
}

} // namespace testing

} // namespace platform
