#pragma once

#include "tests/app/SampleRun.h"
#include "tests/app/WalkDisplay.h"

#include <QObject>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

namespace walk {

// The base of a QtTest object that drives the real app by remote on its own X server, against the
// sample services, with a home of its own: what the tests of a quit share. The app's output and the
// screenshots go to `folder`.
class DrivenApp : public QObject {
public:
    // A loaded 2-core machine under the sanitizers is slow: a step on screen, the app's start to its
    // first screen, and a quit to the process's end (the player's and the QML scene's teardown, then
    // the leak check), which at a load of four per core each took over 30 s.
    static constexpr int kStopTimeoutMs = 45000;
    static constexpr int kStartTimeoutMs = 120000;
    static constexpr int kQuitTimeoutMs = 180000;

    DrivenApp(QString display, QString folder);

protected:
    // For initTestCase(): the output folder, emptied, and the sample services; false when either
    // could not be made.
    bool prepare();

    QString history() const { return m_home.filePath(QStringLiteral("data/Tavio/tavio/Watched.sqlite")); }
    QString outputOf(const QString &name) const { return QStringLiteral("%1/%2.txt").arg(m_shots, name); }
    static QString readAll(const QString &path);
    // Kills the app if a failed test left it running; the screen as it failed is kept.
    void stop(QProcess &app, const QString &name);
    bool waitForScreen(const std::function<bool(const QImage &)> &shows);
    // Starts the app with `environment`, its output to the file of `name`; check
    // QTest::currentTestFailed() after.
    void start(QProcess &app, const QString &name, const QProcessEnvironment &environment);
    // start(), then brings it to the home rows, logging in when it asks; check
    // QTest::currentTestFailed() after.
    void startAtHome(QProcess &app, const QString &name, const QProcessEnvironment &environment);
    // Select on the first home title, once the home screen has settled: while its artwork still loads,
    // a loaded machine can stall the app past the long-press time between the press and its release.
    void openFirstTitle();
    // From the home rows: the first title, Play, the first stream, until its picture shows; check
    // QTest::currentTestFailed() after.
    void playFirstTitle();

    Remote m_remote;
    QString m_display;
    QTemporaryDir m_home;
    SampleRun m_run;
    Screen m_screen;
    QString m_shots;
};

} // namespace walk
