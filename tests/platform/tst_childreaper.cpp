// The reaper that takes in what the end of a child's tree killed: a process that does not end within
// its bound (one of another parent, one of the app's own that stays) is given up, with one line in the
// log, and looked at no more.
#include "platform/testing/ChildReaper.h"
#include "tests/tools/Patience.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <chrono>
#include <csignal>

using namespace std::chrono_literals;

class TestChildReaper : public QObject {
    Q_OBJECT

    // A process runs still (neither gone nor a zombie).
    static bool runs(qint64 pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
    }

private slots:
    void givesUpOnAProcessThatDoesNotEnd_data() {
        QTest::addColumn<QString>("script"); // prints the id of the process handed to the reaper
        QTest::newRow("a child of another process") << QStringLiteral("sleep 600 & echo $!; wait");
        QTest::newRow("a child of its own, stopped") << QStringLiteral("echo $$; kill -STOP $$; exec sleep 600");
    }
    void givesUpOnAProcessThatDoesNotEnd() {
        QFETCH(QString, script);
        constexpr std::chrono::milliseconds kBound = 300ms;
        const std::chrono::milliseconds before = platform::testing::setReaperGiveUp(kBound);
        const auto restore = qScopeGuard([before] { platform::testing::setReaperGiveUp(before); });
        QProcess shell;
        shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
        QVERIFY(shell.waitForStarted());
        qint64 pid = 0;
        const auto end = qScopeGuard([&] {
            if (pid > 0)
                ::kill(pid_t(pid), SIGKILL);
            shell.kill();
            shell.waitForFinished();
        });
        QTRY_VERIFY_WITH_TIMEOUT(shell.canReadLine(), tavio::test::kPatienceMs);
        pid = shell.readLine().trimmed().toLongLong();
        QVERIFY(pid > 0 && runs(pid));

        QTest::ignoreMessage(QtWarningMsg,
                             "1 killed process(es) of a child's tree did not end within 0.3 s; no longer waited for");
        QTest::failOnWarning(QRegularExpression(QStringLiteral("no longer waited for")));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(platform::testing::handToReaper(pid));
        QCOMPARE(platform::testing::reaperWaiting(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(platform::testing::reaperWaiting(), 0, tavio::test::kPatienceMs);
        // Not before its bound, and then no more looks: no second line can come.
        QVERIFY2(clock.elapsed() >= kBound.count(), qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!platform::testing::reaperLooksAgain());
        QVERIFY(runs(pid));
    }
};

QTEST_GUILESS_MAIN(TestChildReaper)
#include "tst_childreaper.moc"
