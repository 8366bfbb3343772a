// Start-up time: from starting the process to its first frame on screen, for the app's root screen
// and for a minimal Qt Quick window started the same way (this program with --minimal-window), in
// one run, alternating, median of several starts each.
#include "bench/BenchFigures.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Times how long the app and a minimal Qt Quick window each take from process start to their first
// frame, with this one executable playing both roles. main() sends --minimal-window to
// minimalWindow(), which prints "first-frame" after its first swap and quits. Otherwise the test
// slot starts both programs in turn through timeToFirstFrame(), which watches their stdout for
// that word. The figure reported is the ratio of the two medians over kRuns alternating starts.
constexpr int kRuns = 7;

// Starts `program` and returns the milliseconds until it prints "first-frame", or -1.
qint64 timeToFirstFrame(const QString &program, const QStringList &arguments, const QProcessEnvironment &env) {
    QProcess process;
    process.setProcessEnvironment(env);
    // Separate channels keep stderr out of what is searched, so only a "first-frame" on stdout
    // stops the clock.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    qint64 elapsed = -1;
    // The loop ends when 30 s pass without new output or when the child closes; in either case
    // elapsed stays -1.
    while (process.waitForReadyRead(30000)) {
        if (process.readAllStandardOutput().contains("first-frame")) {
            elapsed = timer.elapsed();
            break;
        }
    }
    // The child gets 10 s to exit on its own, then is killed and reaped, so a hung start does not
    // outlive its measurement.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    return elapsed;
}

int minimalWindow(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { width: 1920; height: 1080; visible: true; color: \"black\" }\n",
                    QUrl(QStringLiteral("qrc:/bench-inline/Minimal.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    // The queued connection runs the print and the quit in the application thread's event loop,
    // after the swap's signal has returned.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [] {
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
    return QGuiApplication::exec();
}

} // namespace

class BenchStartup : public QObject {
    Q_OBJECT

private slots:
    void firstFrameBesideAMinimalWindow() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs a display (run under xvfb-run)");
        // One directory serves every start, so starts after the first see whatever earlier starts
        // wrote there.
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A fresh, empty installation: no login stored, no hosts configured.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("TAVIO_CONFIG"), home.filePath(QStringLiteral("tavio.ini")));
        const QString loadBefore = bench::loadNote();
        const QString app = QStringLiteral(TAVIO_BINARY_DIR "/Tavio_tvOS/tavio");
        const QString self = QCoreApplication::applicationFilePath();
        // One start of each first, to warm the file cache.
        timeToFirstFrame(app, {QStringLiteral("--exit-after-first-frame")}, env);
        timeToFirstFrame(self, {QStringLiteral("--minimal-window")}, env);
        QList<qint64> appTimes, minimalTimes;
        for (int i = 0; i < kRuns; ++i) {
            const qint64 a = timeToFirstFrame(app, {QStringLiteral("--exit-after-first-frame")}, env);
            const qint64 m = timeToFirstFrame(self, {QStringLiteral("--minimal-window")}, env);
            // Any start that showed no frame (-1) fails the test, so a timeout never enters the
            // medians.
            QVERIFY2(a > 0 && m > 0, "a process showed no frame");
            appTimes.append(a);
            minimalTimes.append(m);
        }
        const qint64 appMedian = bench::median(appTimes, qint64(-1));
        const qint64 minimalMedian = bench::median(minimalTimes, qint64(-1));
        // For example, medians of 450 ms for the app and 300 ms for the minimal window give 1.5,
        // which just meets the aim.
        const double ratio = double(appMedian) / double(minimalMedian);
        std::printf("startup: root screen %lld ms, minimal Qt Quick window %lld ms (medians of %d), ratio %.2f "
                    "(aim <= 1.5): %s; before: %s, after: %s\n",
                    static_cast<long long>(appMedian), static_cast<long long>(minimalMedian), kRuns, ratio,
                    bench::verdict(ratio <= 1.5), qPrintable(loadBefore), qPrintable(bench::loadNote()));
        std::fflush(stdout);
    }
};

int main(int argc, char *argv[]) {
    // The role is chosen before any application object exists, because minimalWindow() builds its
    // own QGuiApplication and only one may exist per process.
    if (argc > 1 && qstrcmp(argv[1], "--minimal-window") == 0)
        return minimalWindow(argc, argv);
    QCoreApplication app(argc, argv);
    BenchStartup bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "bench_startup.moc"
