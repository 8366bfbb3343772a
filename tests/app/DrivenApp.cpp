/*
 * Runs the app for a test and walks it from start to the screen a test needs. prepare() readies
 * the output folder and the sample run, start() and startAtHome() launch the app, openFirstTitle()
 * and playFirstTitle() press keys and wait for each screen, and stop() ends the app. A failed
 * QVERIFY returns only from the method it is in, so each caller checks QTest::currentTestFailed()
 * before going on.
 */
#include "tests/app/DrivenApp.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace walk {

DrivenApp::DrivenApp(QString display, QString folder)
    : m_remote(display), m_display(std::move(display)), m_shots(std::move(folder)) {}

bool DrivenApp::prepare() {
    // Emptied first, so files left by an earlier run cannot pass for this run's.
    QDir(m_shots).removeRecursively();
    return m_home.isValid() && QDir().mkpath(m_shots) && m_run.start(m_home.path(), m_display);
}

QString DrivenApp::readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void DrivenApp::stop(QProcess &app, const QString &name) {
    // This is the last grab a wait made, not a fresh one.
    if (QTest::currentTestFailed())
        m_screen.last.save(QStringLiteral("%1/%2-failed.png").arg(m_shots, name));
    // Killed whenever it is still running, failed test or not, then reaped before the QProcess is
    // destroyed.
    if (app.state() != QProcess::NotRunning) {
        app.kill();
        app.waitForFinished();
    }
}

bool DrivenApp::waitForScreen(const std::function<bool(const QImage &)> &shows) {
    return m_screen.waitFor(shows, kStopTimeoutMs);
}

void DrivenApp::start(QProcess &app, const QString &name, const QProcessEnvironment &environment) {
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.setStandardOutputFile(outputOf(name));
    app.start(QString::fromLocal8Bit(qgetenv("TAVIO_APP")), {});
    QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));
}

void DrivenApp::startAtHome(QProcess &app, const QString &name, const QProcessEnvironment &environment) {
    start(app, name, environment);
    if (QTest::currentTestFailed())
        return;
    // The app may open at either screen, so either one counts. The grab that matched stays in
    // m_screen.last and decides below whether to log in.
    QVERIFY(m_screen.waitFor([](const QImage &image) { return shows::login(image) || shows::homeRows(image); },
                             kStartTimeoutMs));
    // Remote sends keys only to the focused window.
    QVERIFY(QTest::qWaitFor([&] { return m_remote.focusWindowOf(app.processId()); }, kStopTimeoutMs));
    if (shows::login(m_screen.last)) {
        QVERIFY(m_remote.type(QStringLiteral("demo")));
        QVERIFY(m_remote.press(QStringLiteral("Return")));
        QVERIFY(m_remote.type(QStringLiteral("demo")));
        QVERIFY(m_remote.press(QStringList{QStringLiteral("Return"), QStringLiteral("Return")}));
        QVERIFY(waitForScreen(&shows::homeRows));
    }
}

void DrivenApp::openFirstTitle() {
    QVERIFY(m_screen.waitForStill(kStopTimeoutMs));
    QVERIFY(m_remote.press(QStringLiteral("Return")));
    QVERIFY(waitForScreen([](const QImage &image) { return !shows::playButton(image).isEmpty(); }));
}

void DrivenApp::playFirstTitle() {
    openFirstTitle();
    // Stops here rather than pressing keys on a screen the failed step never reached.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_remote.press(QStringLiteral("Return")));
    QVERIFY(waitForScreen(&shows::streamSheet));
    QVERIFY(m_remote.press(QStringLiteral("Return")));
    QVERIFY(waitForScreen(&shows::picture));
}

} // namespace walk
