// The quit signals on a child process whose watch-history writer never answers: the first quit
// signal starts the orderly quit; a hang-up or a stop that follows joins it, however soon it comes,
// while Ctrl+C pressed again ends the process at once, before the writer's wait is over; a
// terminal's signal that was ignored at start (nohup) stays ignored, the system's stop never is. A
// quit that could not write its save ends with a failure status.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray quitLine(int signal) {
    return "Quitting on signal " + QByteArray::number(signal) + '\n';
}

constexpr int kWaitMs = 60000; // a loaded 2-core machine under the sanitizers is slow

// Waits until the child has printed `line` on a line of its own.
bool waitForLine(QProcess &child, const QByteArray &line, QByteArray &output) {
    return QTest::qWaitFor(
               [&] {
                   output += child.readAllStandardOutput();
                   return output.split('\n').contains(line) || child.state() == QProcess::NotRunning;
               },
               kWaitMs) &&
           output.split('\n').contains(line);
}

// Whether the process has a handler for `signal` (its "SigCgt" mask); false once it has ended.
bool catches(qint64 pid, int signal) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray shellQuoted(const QString &text) {
    return '\'' + text.toLocal8Bit().replace('\'', "'\\''") + '\'';
}

} // namespace

class TestQuitSignals : public QObject {
    Q_OBJECT

    // Starts the child with the writer's bound and `arguments` after it; `ignored` is a signal it
    // inherits ignored (0: none).
    static bool start(QProcess &child, qint64 boundMs, int ignored, QByteArray &output,
                      const QStringList &arguments = {}) {
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        // As a terminal starts it, whatever this test inherited; then `ignored` as nohup would.
        child.setChildProcessModifier([ignored] {
            for (const int signal : {SIGINT, SIGTERM, SIGHUP})
                ::signal(signal, signal == ignored ? SIG_IGN : SIG_DFL);
        });
        child.start(QStringLiteral(TAVIO_QUIT_SIGNALS_CHILD), QStringList{QString::number(boundMs)} + arguments);
        return child.waitForStarted(kWaitMs) && waitForLine(child, "ready", output);
    }

private slots:
    void aSecondCtrlCEndsTheProcessDuringTheWait_data() {
        QTest::addColumn<int>("first");
        QTest::newRow("SIGINT, SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM, SIGINT") << int(SIGTERM);
        QTest::newRow("SIGHUP, SIGINT") << int(SIGHUP);
    }
    void aSecondCtrlCEndsTheProcessDuringTheWait() {
        QFETCH(int, first);
        QProcess child;
        QByteArray output;
        QVERIFY(start(child, 10 * 60 * 1000, 0, output)); // a wait far longer than this test may take
        QCOMPARE(::kill(pid_t(child.processId()), first), 0);
        QVERIFY2(waitForLine(child, "waiting", output), output.constData());
        QCOMPARE(::kill(pid_t(child.processId()), SIGINT), 0);
        QVERIFY(child.waitForFinished(kWaitMs));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.exitCode(), int(SIGINT));
        output += child.readAllStandardOutput();
        QVERIFY2(!output.contains("not written"), output.constData());
        QVERIFY(child.readAllStandardError().contains(quitLine(first)));
    }

    // Two signals back to back, the second taken before the loop has read the first: a closing
    // terminal's two hang-ups, a session's stop and its hang-up, a hang-up after Ctrl+C all make one
    // orderly quit, which ends by exit; only Ctrl+C pressed again ends the process by the signal.
    void aSecondSignalBeforeTheLoopReadsTheFirst_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("endedBy"); // 0: by exit, after the orderly quit
        QTest::newRow("SIGHUP, SIGHUP") << int(SIGHUP) << int(SIGHUP) << 0;
        QTest::newRow("SIGTERM, SIGHUP") << int(SIGTERM) << int(SIGHUP) << 0;
        QTest::newRow("SIGINT, SIGHUP") << int(SIGINT) << int(SIGHUP) << 0;
        QTest::newRow("SIGINT, SIGINT") << int(SIGINT) << int(SIGINT) << int(SIGINT);
    }
    void aSecondSignalBeforeTheLoopReadsTheFirst() {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, endedBy);
        QProcess child;
        QByteArray output;
        QVERIFY(start(child, 100, 0, output, {QStringLiteral("hold")}));
        const qint64 pid = child.processId();
        QCOMPARE(::kill(pid_t(pid), first), 0);
        // The first is taken once Ctrl+C has its default action again; two signals sent before that
        // could merge into one.
        QVERIFY(QTest::qWaitFor([&] { return !catches(pid, SIGINT); }, kWaitMs));
        QCOMPARE(::kill(pid_t(pid), second), 0);
        child.write("go\n"); // the loop runs now
        QVERIFY(child.waitForFinished(kWaitMs));
        output += child.readAllStandardOutput();
        const QByteArray errors = child.readAllStandardError();
        if (endedBy != 0) {
            QVERIFY2(child.exitStatus() == QProcess::CrashExit, (output + errors).constData());
            QCOMPARE(child.exitCode(), endedBy);
            QVERIFY2(!output.contains("waiting"), output.constData());
            return;
        }
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, (output + errors).constData());
        QCOMPARE(child.exitCode(), 1); // the save was not written
        QVERIFY2(output.contains("waiting\nnot written\n"), output.constData());
        QCOMPARE(errors.count("Quitting on signal"), 1);
        QVERIFY2(errors.contains(quitLine(first)), errors.constData());
    }

    // One signal alone quits in order: the wait ends at its bound, and the process with a failure
    // status, as the save was not written. A terminal's signal ignored at start is not taken over: it
    // leaves the child running, and the system's stop that follows quits it in order (a taken signal
    // would have quit it first, with a second "Quitting on signal").
    void whichSignalsQuitInOrder_data() {
        QTest::addColumn<int>("ignored");
        QTest::addColumn<QList<int>>("sent");
        QTest::addColumn<int>("quitBy");
        QTest::newRow("SIGINT") << 0 << QList<int>{SIGINT} << int(SIGINT);
        QTest::newRow("SIGHUP") << 0 << QList<int>{SIGHUP} << int(SIGHUP);
        QTest::newRow("SIGTERM") << 0 << QList<int>{SIGTERM} << int(SIGTERM);
        QTest::newRow("SIGHUP ignored (nohup)") << int(SIGHUP) << QList<int>{SIGHUP, SIGTERM} << int(SIGTERM);
        QTest::newRow("SIGINT ignored (background job)") << int(SIGINT) << QList<int>{SIGINT, SIGTERM} << int(SIGTERM);
        QTest::newRow("SIGTERM ignored is taken all the same") << int(SIGTERM) << QList<int>{SIGTERM} << int(SIGTERM);
    }
    void whichSignalsQuitInOrder() {
        QFETCH(int, ignored);
        QFETCH(QList<int>, sent);
        QFETCH(int, quitBy);
        QProcess child;
        QByteArray output;
        QVERIFY(start(child, 100, ignored, output));
        for (const int signal : sent)
            QCOMPARE(::kill(pid_t(child.processId()), signal), 0);
        QVERIFY(child.waitForFinished(kWaitMs));
        output += child.readAllStandardOutput();
        const QByteArray errors = child.readAllStandardError();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, (output + errors).constData());
        QCOMPARE(child.exitCode(), 1);
        QVERIFY2(output.contains("waiting\nnot written\n"), output.constData());
        QVERIFY2(errors.contains(quitLine(quitBy)), errors.constData());
        QCOMPARE(errors.count("Quitting on signal"), 1);
    }

    // The child is the foreground job of an interactive shell on a terminal, which is closed: the
    // shell hangs up its jobs as it ends, and the kernel hangs up the terminal's foreground group once
    // the shell is gone. The child quits in order all the same and ends by exit. Two hang-ups sent
    // before the child takes the first are one (on a busy machine they often are), so each waits for
    // its turn: the shell's exit waits in its exit trap until the child has taken the shell's
    // hang-up, and the child, held as in the table above, runs its loop once the kernel's has come.
    void aClosedTerminalQuitsItsForegroundJobInOrder() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        const QString outputFile = dir.filePath(QStringLiteral("output"));
        const QString shellGoes = dir.filePath(QStringLiteral("shell-goes"));
        const QString loopRuns = dir.filePath(QStringLiteral("loop-runs"));
        for (const QString &fifo : {shellGoes, loopRuns})
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Open for reading too, so that neither the shell nor the child waits for a writer to open.
        const int shellGoesFd = ::open(QFile::encodeName(shellGoes).constData(), O_RDWR | O_CLOEXEC);
        const int loopRunsFd = ::open(QFile::encodeName(loopRuns).constData(), O_RDWR | O_CLOEXEC);
        const auto closeFifos = qScopeGuard([&] {
            for (const int fd : {shellGoesFd, loopRunsFd})
                if (fd >= 0)
                    ::close(fd);
        });
        QVERIFY(shellGoesFd >= 0 && loopRunsFd >= 0);
        // The child outlives the shell that started it; it is then this process's to wait for.
        QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

        // Everything the shell needs is made before the fork: after it only exec may follow.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), dir.path());
        environment.insert(QStringLiteral("PS1"), QStringLiteral("$ "));
        QList<QByteArray> variables;
        for (const QString &variable : environment.toStringList())
            variables.append(variable.toLocal8Bit());
        std::vector<char *> envp;
        for (QByteArray &variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        const char *argv[] = {"bash", "--norc", "--noprofile", "--noediting", "+o", "history", "-i", nullptr};

        int terminal = -1;
        pid_t shell = ::forkpty(&terminal, nullptr, nullptr, nullptr);
        QVERIFY(shell >= 0);
        if (shell == 0) {
            for (const int signal : {SIGINT, SIGTERM, SIGHUP})
                ::signal(signal, SIG_DFL);
            ::execve("/bin/bash", const_cast<char **>(argv), envp.data());
            ::_exit(127);
        }
        pid_t job = 0;
        const auto cleanUp = qScopeGuard([&] {
            if (terminal >= 0)
                ::close(terminal);
            if (job > 0 && ::kill(job, SIGKILL) == 0)
                ::waitpid(job, nullptr, 0);
            if (shell > 0) {
                ::kill(shell, SIGKILL);
                ::waitpid(shell, nullptr, 0);
            }
            ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        });
        QCOMPARE(::fcntl(terminal, F_SETFL, O_NONBLOCK), 0);
        QByteArray screen;
        const auto readScreen = [&] {
            char buffer[4096];
            ssize_t n = 0;
            while ((n = ::read(terminal, buffer, sizeof buffer)) > 0)
                screen.append(buffer, n);
        };
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         readScreen();
                         return screen.contains("$ ");
                     },
                     kWaitMs),
                 screen.constData());
        // The child under its own id (exec), held until a line comes on its input, its output into a
        // file: the terminal is about to go.
        const QByteArray command = "goes=" + shellQuoted(shellGoes) + "; trap 'read -r _ <\"$goes\"' EXIT\n" +
                                   "sh -c 'echo $$ >\"$0\"; exec \"$1\" 100 hold' " + shellQuoted(pidFile) + ' ' +
                                   shellQuoted(QStringLiteral(TAVIO_QUIT_SIGNALS_CHILD)) + " <" +
                                   shellQuoted(loopRuns) + " >" + shellQuoted(outputFile) + " 2>&1\n";
        QCOMPARE(::write(terminal, command.constData(), size_t(command.size())), ssize_t(command.size()));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         readScreen();
                         return readFile(outputFile).split('\n').contains("ready");
                     },
                     kWaitMs),
                 (screen + readFile(outputFile)).constData());
        job = pid_t(readFile(pidFile).trimmed().toInt());
        QVERIFY(job > 0);
        QCOMPARE(::tcgetpgrp(terminal), job); // the terminal's foreground job

        QCOMPARE(::close(std::exchange(terminal, -1)), 0);
        // The shell's hang-up taken: Ctrl+C has its default action again.
        QVERIFY(QTest::qWaitFor([&] { return !catches(job, SIGINT); }, kWaitMs));
        QCOMPARE(::write(shellGoesFd, "\n", 1), ssize_t(1));
        // Gone, the shell has had the kernel hang up the child's group.
        QVERIFY(QTest::qWaitFor([&] { return ::waitpid(shell, nullptr, WNOHANG) == shell; }, kWaitMs));
        shell = 0;
        QCOMPARE(::write(loopRunsFd, "go\n", 3), ssize_t(3));
        int status = 0;
        QVERIFY(QTest::qWaitFor([&] { return ::waitpid(job, &status, WNOHANG) == job; }, kWaitMs));
        job = 0;
        const QByteArray output = readFile(outputFile);
        QVERIFY2(WIFEXITED(status), (output + "ended by signal " + QByteArray::number(WTERMSIG(status))).constData());
        QCOMPARE(WEXITSTATUS(status), 1); // the save was not written
        QVERIFY2(output.contains("waiting\nnot written\n"), output.constData());
        QCOMPARE(output.count("Quitting on signal"), 1);
        QVERIFY2(output.contains(quitLine(SIGHUP)), output.constData());
    }
};

QTEST_GUILESS_MAIN(TestQuitSignals)
#include "tst_quit_signals.moc"
