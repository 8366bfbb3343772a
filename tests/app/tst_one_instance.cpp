// One instance owns the viewer's data: the real app started twice on the same data folders, the
// second start says so and ends while the first runs on; a lock left by a killed instance does not
// keep the next start out.
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestOneInstance : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    // The app offscreen on this test's own folders, with no outside service configured.
    void prepare(QProcess &app) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("TAVIO_CONFIG"), m_home.filePath(QStringLiteral("tavio.ini")));
        // A stopped app's leaks are not this test's subject.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        app.setProcessEnvironment(environment);
        app.setProgram(QString::fromLocal8Bit(qgetenv("TAVIO_APP")));
    }
    void startRunning(QProcess &app) const {
        prepare(app);
        app.setStandardOutputFile(QProcess::nullDevice());
        app.setStandardErrorFile(QProcess::nullDevice());
        app.start();
    }
    // The process holding the lock beside the watch history; 0 when none.
    qint64 holder() const {
        QLockFile lock(m_home.filePath(QStringLiteral("data/Tavio/tavio/Watched.sqlite.lock")));
        qint64 pid = 0;
        QString host;
        QString application;
        return lock.getLockInfo(&pid, &host, &application) ? pid : 0;
    }
    static void stop(QProcess &app) {
        app.terminate();
        if (!app.waitForFinished(10000)) {
            app.kill();
            app.waitForFinished();
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        QVERIFY(!qEnvironmentVariableIsEmpty("TAVIO_APP"));
    }

    void aSecondStartOnTheSameDataSaysSoAndEnds() {
        QProcess first;
        startRunning(first);
        QVERIFY2(first.waitForStarted(), qPrintable(first.errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(holder(), first.processId(), 60000);

        QProcess second;
        prepare(second);
        second.start();
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        const QByteArray said = second.readAllStandardError();
        QVERIFY2(said.contains("Tavio is already running (process " + QByteArray::number(first.processId()) + ")"),
                 said.constData());
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(holder(), first.processId());

        first.kill();
        QVERIFY(first.waitForFinished());
        QProcess third;
        startRunning(third);
        QVERIFY2(third.waitForStarted(), qPrintable(third.errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(holder(), third.processId(), 60000);
        QCOMPARE(third.state(), QProcess::Running);
        stop(third);
    }
};

QTEST_GUILESS_MAIN(TestOneInstance)
#include "tst_one_instance.moc"
