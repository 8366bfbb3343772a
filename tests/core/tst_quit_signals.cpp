// The quit signals on a child process whose watch-history writer never answers: the first quit
// signal starts the orderly quit, a second ends the process at once, before the writer's wait is
// over; a terminal's signal that was ignored at start (nohup) stays ignored, the system's stop
// never is.
#include <QProcess>
#include <QTest>

#include <csignal>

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

} // namespace

class TestQuitSignals : public QObject {
    Q_OBJECT

    // Starts the child with the writer's bound; `ignored` is a signal it inherits ignored (0: none).
    static bool start(QProcess &child, qint64 boundMs, int ignored, QByteArray &output) {
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        // As a terminal starts it, whatever this test inherited; then `ignored` as nohup would.
        child.setChildProcessModifier([ignored] {
            for (const int signal : {SIGINT, SIGTERM, SIGHUP})
                ::signal(signal, signal == ignored ? SIG_IGN : SIG_DFL);
        });
        child.start(QStringLiteral(TAVIO_QUIT_SIGNALS_CHILD), {QString::number(boundMs)});
        return child.waitForStarted(kWaitMs) && waitForLine(child, "ready", output);
    }

private slots:
    void aSecondSignalEndsTheProcessDuringTheWait_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::newRow("SIGINT, SIGINT") << int(SIGINT) << int(SIGINT);
        QTest::newRow("SIGTERM, SIGINT") << int(SIGTERM) << int(SIGINT);
        QTest::newRow("SIGHUP, SIGTERM") << int(SIGHUP) << int(SIGTERM);
    }
    void aSecondSignalEndsTheProcessDuringTheWait() {
        QFETCH(int, first);
        QFETCH(int, second);
        QProcess child;
        QByteArray output;
        QVERIFY(start(child, 10 * 60 * 1000, 0, output)); // a wait far longer than this test may take
        QCOMPARE(::kill(pid_t(child.processId()), first), 0);
        QVERIFY2(waitForLine(child, "waiting", output), output.constData());
        QCOMPARE(::kill(pid_t(child.processId()), second), 0);
        QVERIFY(child.waitForFinished(kWaitMs));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.exitCode(), second);
        output += child.readAllStandardOutput();
        QVERIFY2(!output.contains("not written"), output.constData());
        QVERIFY(child.readAllStandardError().contains(quitLine(first)));
    }

    // One signal alone quits in order: the wait ends at its bound and the process with success.
    // A terminal's signal ignored at start is not taken over: it leaves the child running, and the
    // system's stop that follows quits it in order (a taken signal would have quit it first, and the
    // stop then ended it at once).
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
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(output.contains("waiting\nnot written\n"), output.constData());
        QVERIFY2(errors.contains(quitLine(quitBy)), errors.constData());
        if (ignored != 0 && ignored != quitBy)
            QVERIFY2(!errors.contains(quitLine(ignored)), errors.constData());
    }
};

QTEST_GUILESS_MAIN(TestQuitSignals)
#include "tst_quit_signals.moc"
