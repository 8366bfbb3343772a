// A home row of 200 fanart cards scrolled end to end by the remote (Right held, one step per 60 ms),
// its pictures served by a fake artwork host with a fixed latency, beside the same row of
// flat-colour cards (the floor). Each row runs in a child process of its own, so peak memory is its
// own. Reported: frames, frames over 16.7 ms and over 33.4 ms, the 95th percentile and the longest
// frame interval, peak resident memory and the requests sent; then the CPU time per frame of the
// GUI thread, the render thread, the GL rasterizer's threads (software GL) and the rest (decoding),
// which a loaded machine does not inflate the way it does frame intervals.
//   bench_fanart_row                 both rows and the comparison
//   bench_fanart_row fanart|flat     one row (what the parent runs)
#include "Tavio_tvOS/views/RemoteImageLoader.h"
#include "Tavio_tvOS/views/ShowItem.h"
#include "Tavio_tvOS/watch_history/WatchedDataService.h"
#include "bench/BenchFigures.h"
#include "tests/fakes/FakeImages.h"
#include "tests/fakes/ServerThread.h"
#include "tests/views/ShowFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

#include <unistd.h>

Q_IMPORT_QML_PLUGIN(TavioPlugin)

namespace {

constexpr int kTitles = 200;
constexpr int kLatencyMs = 80;
constexpr int kStepMs = 60;

qint64 residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// CPU time (ms) spent so far by this process's threads, summed per kind: the GUI thread, the scene
// graph's render thread, the GL rasterizer's threads (a software GL runs its own), the rest.
QMap<QString, double> threadCpuMs() {
    static const double tick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    QMap<QString, double> sums;
    const QString gui = QString::number(getpid());
    for (const QString &tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const QString name = QString::fromUtf8(line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1));
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');                      // from the state, field 3
        const double ms = (fields.value(11).toDouble() + fields.value(12).toDouble()) * tick; // utime, stime
        const QString kind = tid == gui                                   ? QStringLiteral("gui")
                             : name == QLatin1String("QSGRenderThread")   ? QStringLiteral("render")
                             : name.startsWith(QLatin1String("llvmpipe")) ? QStringLiteral("raster")
                                                                          : QStringLiteral("other");
        sums[kind] += ms;
    }
    return sums;
}

int runRow(bool flat) {
    fakes::ServerThread server;
    if (!server.isListening())
        return 2;
    fakes::FakeImages images(server.service());
    images.setLatency(kLatencyMs);
    QTemporaryDir dir;
    tavio::RemoteImageLoader loader(dir.filePath(QStringLiteral("images")));
    tavio::RemoteImageLoader::setShared(&loader);
    tavio::WatchedDataService history(dir.filePath(QStringLiteral("Watched.sqlite")));

    QVariantList shows;
    for (int i = 0; i < kTitles; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        const QString fanart =
            images.addPicture("/artworks.thetvdb.com/fanart/" + n + ".jpg", QSize(1280, 720)).toString();
        const QString poster =
            images.addPicture("/artworks.thetvdb.com/poster/" + n + ".jpg", QSize(500, 750)).toString();
        shows.append(QVariant::fromValue(
            tavio::ShowItem(testing_views::show(QStringLiteral("bench-%1").arg(i), QStringLiteral("movie"),
                                                QStringLiteral("Title %1").arg(i + 1), fanart, poster))));
    }
    // Draw every picture once up front, so the host's drawing does not count as latency.
    for (int i = 0; i < kTitles; ++i)
        images.pictureBytes("/artworks.thetvdb.com/fanart/" + QByteArray::number(i + 1) + ".jpg", QSize(1280, 720));

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQuickWindow window;
    window.resize(1920, 1080);
    window.setColor(QColor(0x10, 0x10, 0x14));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 3;
    QQmlComponent component(&engine,
                            QUrl::fromLocalFile(QStringLiteral(TAVIO_SOURCE_DIR "/bench/views/FanartRow.qml")));
    std::unique_ptr<QQuickItem> row(qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{QStringLiteral("shows"), shows},
                                               {QStringLiteral("flat"), flat},
                                               {QStringLiteral("history"), QVariant::fromValue(&history)}})));
    if (!row) {
        QTextStream(stderr) << component.errorString();
        return 4;
    }
    row->setParentItem(window.contentItem());
    row->setY(360);
    row->forceActiveFocus();
    QTest::qWait(1500); // the first screen's pictures

    QList<double> intervals;
    QElapsedTimer clock;
    bool scrolling = false;
    qint64 peak = residentKiB();
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (scrolling && clock.isValid())
            intervals.append(clock.nsecsElapsed() / 1e6);
        clock.restart();
    });
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, residentKiB()); });
    sampler.start(50);

    const int requestsBefore = server.service().requestCount();
    const QMap<QString, double> cpuBefore = threadCpuMs();
    scrolling = true;
    for (int i = 1; i < kTitles; ++i) {
        QTest::keyClick(&window, Qt::Key_Right);
        QTest::qWait(kStepMs);
    }
    scrolling = false;
    const QMap<QString, double> cpuAfter = threadCpuMs();
    QTest::qWait(1500); // the last screen's pictures
    peak = std::max(peak, residentKiB());

    std::sort(intervals.begin(), intervals.end());
    const auto over = [&intervals](double ms) {
        return std::count_if(intervals.cbegin(), intervals.cend(), [ms](double v) { return v > ms; });
    };
    const double p95 = intervals.isEmpty() ? 0 : intervals.at(qsizetype(intervals.size() * 0.95));
    QTextStream(stdout) << (flat ? "flat  " : "fanart") << ": frames " << intervals.size() << ", over 16.7 ms "
                        << over(16.7) << ", over 33.4 ms " << over(33.4) << ", p95 " << QString::number(p95, 'f', 1)
                        << " ms, max " << QString::number(intervals.isEmpty() ? 0 : intervals.last(), 'f', 1)
                        << " ms, peak RSS " << peak / 1024 << " MiB, requests " << server.service().requestCount()
                        << " (" << server.service().requestCount() - requestsBefore << " while scrolling)\n";
    // CPU per frame tells the row's own cost apart from a loaded machine's waiting.
    QTextStream cpu(stdout);
    cpu << "        CPU per frame while scrolling:";
    for (const QString &kind : cpuAfter.keys())
        cpu << " " << kind << " "
            << QString::number((cpuAfter[kind] - cpuBefore.value(kind)) / std::max<qsizetype>(1, intervals.size()), 'f',
                               2)
            << " ms";
    cpu << "\n";
    const double frames = double(std::max<qsizetype>(1, intervals.size()));
    const double renderer = (cpuAfter.value(QStringLiteral("render")) - cpuBefore.value(QStringLiteral("render")) +
                             cpuAfter.value(QStringLiteral("raster")) - cpuBefore.value(QStringLiteral("raster"))) /
                            frames;
    cpu << "        renderer CPU per frame (render thread + GL rasterizer): " << QString::number(renderer, 'f', 2)
        << " ms\n";
    tavio::RemoteImageLoader::setShared(nullptr);
    row.reset();
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1 && (args.at(1) == QLatin1String("fanart") || args.at(1) == QLatin1String("flat")))
        return runRow(args.at(1) == QLatin1String("flat"));

    QTextStream out(stdout);
    out << "200 cards, scrolled with one step per " << kStepMs << " ms, pictures " << kLatencyMs
        << " ms away (1280 x 720 JPEG); " << bench::loadNote() << ":\n";
    out.flush();
    int rc = 0;
    QMap<QString, double> renderer; // per row: the renderer's CPU per frame, as the child printed it
    for (const char *mode : {"flat", "fanart"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode)});
        if (!child.waitForFinished(120000) || child.exitCode() != 0)
            rc = 1;
        const QString printed = QString::fromUtf8(child.readAllStandardOutput());
        out << printed;
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("renderer CPU per frame[^:]*: ([0-9.]+) ms")).match(printed);
        if (match.hasMatch())
            renderer.insert(QString::fromLatin1(mode), match.captured(1).toDouble());
    }
    if (renderer.size() == 2)
        out << "renderer CPU per frame scrolling: fanart cards "
            << QString::number(renderer.value(QStringLiteral("fanart")), 'f', 2) << " ms, flat cards "
            << QString::number(renderer.value(QStringLiteral("flat")), 'f', 2) << " ms (the floor), ratio "
            << QString::number(renderer.value(QStringLiteral("fanart")) / renderer.value(QStringLiteral("flat")), 'f',
                               2)
            << " (no aim set); " << bench::loadNote() << "\n";
    out << "after: " << bench::loadNote() << "\n";
    return rc;
}
