// Focus latency of the home rows: the movies tab's rows fill from a fake catalogue that answers each
// page after a fixed latency (pages keep coming as the focus reaches threshold cards), while the
// remote walks the rows (Right, Down, Left and Up, one press per 60 ms). For each press: the time
// from the key event to the swap of the first frame synchronised after it, i.e. the frame that shows
// the new focus. Reported: presses, 50th, 95th and 99th percentile and the longest, in ms, and the
// pages asked for. The same walk runs first over a plain scene of flat-colour rows (no view model,
// no catalogue; a child process with --floor): what the renderer alone costs per focus move on this
// machine, the floor beside which the rows' 95th percentile is given as a ratio.
//   bench_focus_latency [--floor] [presses]
#include "Tavio_tvOS/browse/ShowListViewModel.h"
#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/AppState.h"
#include "Tavio_tvOS/core/Localization.h"
#include "Tavio_tvOS/core/TraktManager.h"
#include "Tavio_tvOS/watch_history/WatchedQuery.h"
#include "Tavio_tvOS/watch_history/WatchedShowData.h"
#include "bench/BenchFigures.h"
#include "bench/ThreadStamps.h"
#include "platform/AppInfo.h"
#include "platform/Config.h"
#include "tests/browse/BrowseFixture.h"
#include "tests/fakes/ServerThread.h"

#include <QGuiApplication>
#include <QKeyEvent>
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

#include <algorithm>
#include <atomic>

Q_IMPORT_QML_PLUGIN(TavioPlugin)

using namespace Qt::StringLiterals;

namespace {

constexpr int kLatencyMs = 120;
constexpr int kStepMs = 60;

// Rows of flat cards of the home rows' size; the focused card is outlined and scaled as a card is.
constexpr char kFloorScene[] = R"(
import QtQuick
ListView {
    focus: true
    spacing: 40
    model: 8
    highlightMoveDuration: 200
    delegate: ListView {
        required property int index
        width: 1920; height: 300
        orientation: ListView.Horizontal
        spacing: 30
        model: 30
        focus: ListView.isCurrentItem
        highlightMoveDuration: 200
        delegate: Rectangle {
            required property int index
            width: 410; height: 230; radius: 12
            color: Qt.rgba(0.25 + (index % 5) * 0.1, 0.3, 0.35, 1)
            border.color: "white"
            border.width: activeFocus ? 6 : 0
            focus: ListView.isCurrentItem
            scale: activeFocus ? 1.1 : 1
            Behavior on scale { NumberAnimation { duration: 150 } }
        }
    }
}
)";

double percentile(QList<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(std::min<qsizetype>(values.size() - 1, qsizetype(p * values.size())));
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    tavio::StringTable::setLocalization(u"en"_s);
    QStringList args = app.arguments().mid(1);
    const bool floor = args.removeAll(u"--floor"_s) > 0;
    const int presses = args.isEmpty() ? 400 : args.first().toInt();

    // The floor first, in a process of its own.
    double floorP95 = -1;
    if (!floor) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {u"--floor"_s, QString::number(presses)});
        if (!child.waitForFinished(600000) || child.exitCode() != 0)
            return 6;
        const QString printed = QString::fromUtf8(child.readAllStandardOutput());
        QTextStream(stdout) << printed;
        const QRegularExpressionMatch match = QRegularExpression(u"p95 ([0-9.]+) ms"_s).match(printed);
        floorP95 = match.hasMatch() ? match.captured(1).toDouble() : -1;
    }

    fakes::ServerThread server;
    if (!server.isListening())
        return 2;
    server.service().route("GET", "/api/media/filter/all", [](const fakes::RecordedRequest &request) {
        const QString prefix =
            browse_test::queryValue(request, u"sort"_s) + u'-' + browse_test::queryValue(request, u"page"_s) + u'-';
        return fakes::Reply::withBody(browse_test::pageOf(prefix, 30)).delayed(kLatencyMs);
    });
    for (const char *filter : {"news", "newsDubbed"}) {
        server.service().route("GET", QByteArray("/api/media/filter/") + filter,
                               [](const fakes::RecordedRequest &request) {
                                   const QString prefix = browse_test::queryValue(request, u"page"_s) + u"-n-"_s;
                                   return fakes::Reply::withBody(browse_test::pageOf(prefix, 30)).delayed(kLatencyMs);
                               });
    }
    platform::Config::setForTesting(u"services/catalogue"_s, server.baseUrl().toString());
    platform::AppInfo::setPathForTesting(QStringLiteral(TAVIO_TEST_DATA_DIR "/browse-info.plist"));

    QTemporaryDir dir;
    auto appData = std::make_shared<tavio::AppData>(tavio::TraktManager::shared(), dir.filePath(u"Watched.sqlite"_s));
    auto *configuration = new tavio::InterfaceConfiguration(*appData->settingStore);
    configuration->setLayout(tavio::ShowListLayout::fanart);
    auto *subtitles = new tavio::SubtitlesConfiguration;
    auto appState = std::make_shared<tavio::AppState>(tavio::ActivityOverlayView::OverlayState::hide(), true,
                                                      configuration, subtitles);
    auto &resolver = tavio::Resolver::shared();
    resolver.add(appData->tabBarManager);
    resolver.add(appData->vxService);
    resolver.add(appData);
    resolver.add(appState);
    resolver.add(appData->webshare);

    auto *history = new tavio::WatchedQuery(&appData->coreDataService->container(),
                                            tavio::WatchedShowData::fetchRequestForType(MirelKit::VxFilterType::movie));
    tavio::ShowListViewModel model(u"Movies"_s, appState, MirelKit::VxFilterType::movie, history);
    history->setParent(&model);

    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    QQuickWindow window;
    window.resize(1920, 1080);
    window.setColor(Qt::black);
    QQmlComponent component(&engine);
    if (floor)
        component.setData(kFloorScene, QUrl(u"qrc:/bench-inline/Floor.qml"_s));
    else
        component.setData("import Tavio\nShowListScreenView {}\n", QUrl(u"qrc:/bench-inline/Rows.qml"_s));
    QObject *object = floor ? component.create()
                            : component.createWithInitialProperties({{u"viewModel"_s, QVariant::fromValue(&model)}});
    auto *screen = qobject_cast<QQuickItem *>(object);
    if (!screen) {
        QTextStream(stderr) << component.errorString();
        return 3;
    }
    screen->setParentItem(window.contentItem());
    screen->setSize(QSizeF(1920, 1080));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 30000))
        return 4;
    screen->forceActiveFocus();
    // The first rows arrive.
    if (!floor && !QTest::qWaitFor([&] { return model.shows(tavio::MenuItem::trending).size() > 0; }, 20000))
        return 5;
    QTest::qWait(500);

    // Stamped on the render thread; the GUI thread waits in its event loop, as the app's does.
    std::atomic<bool> synced{false};
    bench::Moment swapped;
    bench::EventWait wait;
    QObject::connect(
        &window, &QQuickWindow::afterSynchronizing, &window, [&] { synced = true; }, Qt::DirectConnection);
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [&] {
            if (synced && swapped.stamp())
                wait.wake();
        },
        Qt::DirectConnection);

    // A walk over the rows: along a row and back, then down; at the bottom back up.
    const int keys[] = {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right,
                        Qt::Key_Right, Qt::Key_Down,  Qt::Key_Left,  Qt::Key_Left,  Qt::Key_Left,  Qt::Key_Down,
                        Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down,  Qt::Key_Right,
                        Qt::Key_Up,    Qt::Key_Up,    Qt::Key_Right, Qt::Key_Right, Qt::Key_Up,    Qt::Key_Down};
    QList<double> latencies;
    int missed = 0;
    for (int i = 0; i < presses; ++i) {
        const int key = keys[i % std::size(keys)];
        synced = false;
        swapped.clear();
        bench::Moment pressed;
        pressed.stamp();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QGuiApplication::sendEvent(&window, &press);
        QGuiApplication::sendEvent(&window, &release);
        window.update(); // a press that moves nothing still gets its frame
        if (!wait.until([&] { return swapped.isSet(); }, 1000)) {
            ++missed;
            continue;
        }
        latencies.append(swapped.msSince(pressed));
        const qint64 left = kStepMs - (bench::nowNs() - pressed.at()) / 1000000;
        if (left > 0)
            QTest::qWait(int(left));
    }

    QTextStream out(stdout);
    out << (floor ? "floor: " : "home rows: ") << "focus latency over " << latencies.size() << " presses (" << missed
        << " without a frame), pages at " << kLatencyMs << " ms: p50 "
        << QString::number(percentile(latencies, 0.50), 'f', 2) << " ms, p95 "
        << QString::number(percentile(latencies, 0.95), 'f', 2) << " ms, p99 "
        << QString::number(percentile(latencies, 0.99), 'f', 2) << " ms, max "
        << QString::number(percentile(latencies, 1.0), 'f', 2)
        << " ms; pages asked for: " << server.service().requestCount() << "\n";
    if (floorP95 > 0)
        out << "focus latency p95: home rows " << QString::number(percentile(latencies, 0.95), 'f', 2) << " ms, floor "
            << QString::number(floorP95, 'f', 2) << " ms, ratio "
            << QString::number(percentile(latencies, 0.95) / floorP95, 'f', 2) << " (no aim set); " << bench::loadNote()
            << "\n";
    delete object;
    return 0;
}
