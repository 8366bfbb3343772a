// An orderly quit loses nothing: the real app on a private X server, against the sample services,
// plays the sample clip and steps a minute into it by remote; then it is quit as a terminal, the
// system or a window manager quits it, in the middle of the play. It ends with success, and the watch
// history's file, alone, without a journal beside it, holds the position the play had reached, as
// the next start reads it. A quit whose save another program's lock keeps out ends with a failure
// status. Ctrl+C while a trailer is looked up ends the extractor and all it started, in order; after
// a lookup that answered, what the extractor left behind has ended too.
#include "tests/app/DrivenApp.h"
#include "tests/detail/HeldExtractor.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <csignal>

namespace {

// The show records of a history file, as "id progress time", read as a later run of the app would.
QStringList storedShows(const QString &path) {
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery q(db);
        if (db.open() && q.exec(QStringLiteral("SELECT id, progress, time FROM WatchedShowData"))) {
            while (q.next())
                rows.append(QStringLiteral("%1 %2 %3")
                                .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString()));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return rows;
}

} // namespace

class TestQuit : public walk::DrivenApp {
    Q_OBJECT

public:
    explicit TestQuit(QString display)
        : DrivenApp(std::move(display), QStringLiteral(TAVIO_BINARY_DIR "/test-output/quit")) {}

private slots:
    void initTestCase() { QVERIFY(prepare()); }

    void aQuitDuringAPlayKeepsWhereItWas_data() {
        QTest::addColumn<int>("signal");         // 0: the window is closed
        QTest::addColumn<bool>("historyLocked"); // another program holds the history's write lock
        QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT) << false;
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << false;
        QTest::newRow("window closed") << 0 << false;
        QTest::newRow("locked-history SIGTERM") << int(SIGTERM) << true;
    }
    void aQuitDuringAPlayKeepsWhereItWas() {
        QFETCH(int, signal);
        QFETCH(bool, historyLocked);
        const QString name = QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 0, 0);
        // Each play starts from the beginning, on a history of its own; the login stays in the keyring.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(history() + suffix);

        QProcess app;
        const auto stopApp = qScopeGuard([&] { stop(app, name); });
        startAtHome(app, name, m_run.environment());
        if (QTest::currentTestFailed())
            return;

        // The first title, Play, the first stream; a minute forward into the two-minute clip.
        playFirstTitle();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_remote.press(QStringLiteral("Right")));
        QVERIFY(waitForScreen(&walk::shows::transportBar));
        QVERIFY(waitForScreen(&walk::shows::pictureAlone));
        QVERIFY(m_screen.last.save(QStringLiteral("%1/%2-playing.png").arg(m_shots, name)));
        QVERIFY2(!readAll(outputOf(name)).contains(QLatin1String("Finished with position")),
                 "the play ended before the quit");

        // Another program holds the history's write lock through the whole quit: the position cannot be
        // saved, the app says so and ends with a failure status.
        const QString blocker = QStringLiteral("blocker");
        const auto releaseLock = qScopeGuard([&] {
            if (historyLocked)
                QSqlDatabase::removeDatabase(blocker);
        });
        if (historyLocked) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), blocker);
            db.setDatabaseName(history());
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE")));
        }
        if (signal != 0) {
            QCOMPARE(::kill(pid_t(app.processId()), signal), 0);
            QVERIFY(app.waitForFinished(kQuitTimeoutMs));
        } else {
            // One request, as a window manager's close button makes it.
            QVERIFY(m_remote.closeWindowOf(app.processId()));
            QVERIFY(app.waitForFinished(kQuitTimeoutMs));
        }
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        const QString output = readAll(outputOf(name));
        if (historyLocked) {
            QVERIFY2(output.contains(QLatin1String("[CORE-DATA] Quitting with a save not written")),
                     qPrintable(output.right(2000)));
            QCOMPARE(app.exitCode(), 1);
            return;
        }
        QCOMPARE(app.exitCode(), 0);

        // The position the player reported as it stopped, a minute into the clip at least, is the one
        // the file holds.
        const QRegularExpressionMatch finished =
            QRegularExpression(QStringLiteral("Finished with position: ([0-9.]+)\\n time: ([0-9.]+)")).match(output);
        QVERIFY2(finished.hasMatch(), qPrintable(output.right(2000)));
        const double position = finished.captured(1).toDouble();
        QVERIFY2(position >= 0.45 && position < 0.95, qPrintable(finished.captured(1)));
        // The history file alone holds it: its journal was taken into it as the app closed the file.
        QVERIFY(!QFile::exists(history() + QStringLiteral("-wal")));
        const QStringList shows = storedShows(history());
        QCOMPARE(shows.size(), 1);
        const QStringList stored = shows.first().split(QLatin1Char(' '));
        QVERIFY2(qAbs(stored.at(1).toDouble() - position) < 0.001, qPrintable(shows.first()));
        QVERIFY2(qAbs(stored.at(2).toDouble() - finished.captured(2).toDouble()) < 1, qPrintable(shows.first()));
    }

    // Ctrl+C while a trailer is looked up: the app quits in order, with success, and ends the
    // extractor (the held stand-in) and all it started, the helpers without its environment in a
    // session or a group of their own included, waiting for the extractor rather than leaving it to
    // the teardown, which would say it destroyed a process still running. Ctrl+C once the lookup has
    // answered: the extractor has ended by itself, leaving its helpers in its group and in a session of
    // their own to the app, which ended them as the answer came (the stand-in ends the other two).
    // (Its first row is the former ctrlCDuringATrailerLookupEndsTheExtractor, unchanged.)
    void ctrlCAroundATrailerLookupEndsWhatTheExtractorStarted_data() {
        QTest::addColumn<bool>("answered"); // the lookup has answered before Ctrl+C
        QTest::newRow("during the lookup") << false;
        QTest::newRow("after its answer") << true;
    }
    void ctrlCAroundATrailerLookupEndsWhatTheExtractorStarted() {
        QFETCH(bool, answered);
        const QString name = answered ? QStringLiteral("trailer-answered") : QStringLiteral("trailer-lookup");
        const detailtest::HeldExtractor held;
        // The extractor: the stand-in, held, whatever video the title names.
        const QString extractor = m_home.filePath(QStringLiteral("held-extractor"));
        {
            QFile script(extractor);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nexec '" TAVIO_SOURCE_DIR
                         "/tests/detail/data/fake-yt-dlp' --ignore-config -- 'https://127.0.0.1/watch?v=hold'\n");
            QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
        }
        QFile config(m_run.environment().value(QStringLiteral("TAVIO_CONFIG")));
        QVERIFY(config.open(QIODevice::ReadOnly));
        const QByteArray settings = config.readAll();
        config.close();
        const auto restoreSettings = qScopeGuard([&] {
            if (config.open(QIODevice::WriteOnly | QIODevice::Truncate))
                config.write(settings);
        });
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Append));
        QVERIFY(config.write("\n[trailer]\nextractor=" + QFile::encodeName(extractor) + '\n') > 0);
        config.close();
        QProcessEnvironment environment = m_run.environment();
        for (const char *variable : {"TAVIO_FAKE_YTDLP_PIDS", "TAVIO_FAKE_YTDLP_RELEASE"})
            environment.insert(QString::fromLatin1(variable), QString::fromLocal8Bit(qgetenv(variable)));

        QProcess app;
        const auto stopApp = qScopeGuard([&] { stop(app, name); });
        startAtHome(app, name, environment);
        if (QTest::currentTestFailed())
            return;
        openFirstTitle();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_remote.press(QStringList{QStringLiteral("Right"), QStringLiteral("Return")}));
        QVERIFY(QTest::qWaitFor([&] { return held.processes() && held.helpers().size() == 4; }, kStopTimeoutMs));
        const QList<qint64> tree = QList<qint64>{held.processes()->first, held.processes()->second} + held.helpers();
        QVERIFY(QTest::qWaitFor(
            [&] {
                return std::all_of(tree.cbegin() + 2, tree.cend(),
                                   [](qint64 pid) { return detailtest::HeldExtractor::program(pid) == "sh"; });
            },
            kStopTimeoutMs));

        if (answered) {
            // The app has taken the answer once it logs the link: the lookup has ended by then.
            QVERIFY(held.release());
            QVERIFY(QTest::qWaitFor([&] { return readAll(outputOf(name)).contains(QLatin1String("VideoURL: ")); },
                                    kStopTimeoutMs));
            QVERIFY(held.answered());
        }

        QCOMPARE(::kill(pid_t(app.processId()), SIGINT), 0);
        QVERIFY(app.waitForFinished(kQuitTimeoutMs));
        const QString output = readAll(outputOf(name));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QVERIFY2(!output.contains(QLatin1String("QProcess: Destroyed")), qPrintable(output.right(2000)));
        for (const qint64 pid : tree)
            QVERIFY2(QTest::qWaitFor([pid] { return detailtest::HeldExtractor::ended(pid); }, kStopTimeoutMs),
                     qPrintable(QString::number(pid)));
        QCOMPARE(held.answered(), answered);
    }
};

int main(int argc, char **argv) {
    return walk::execOnXServer(argc, argv, [](const QString &display) { return std::make_unique<TestQuit>(display); });
}

#include "tst_quit.moc"
