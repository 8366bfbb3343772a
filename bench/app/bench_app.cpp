// The whole app against the sample services, on a private X server, driven by key presses:
//  - start-up: process start to the first home row painted, as its placeholder cards and then with
//    its pictures showing (they fade in), the launch picture's 4 s hold taken out (--no-launch-hold),
//    each beside a minimal Qt Quick window that makes one loopback GET and then paints (aim <= 1.5x);
//  - resident memory at home once three tabs' rows are loaded, beside the minimal window (aim <= 1.3x);
//  - resident memory over 60 round trips card -> title page -> back (TAVIO_BENCH_ROUND_TRIPS; aim: no
//    growth once settled: the slope over the trips after the first 10, or after the first half of
//    fewer than 20; the first ones may each map or cache something once); the same trips on the
//    allocator's own count of bytes in use, whose noise is far below the resident size's, and once
//    more with the QML engine's garbage collected after each trip, which tells growth the app holds
//    from garbage a collection takes back. That count jumps by megabytes now and then (a decoded
//    picture the home screen keeps or lets go): its slope is fitted with those steps cut out
//    (bench::steppedTrend), and each line says how many it took out and their sizes. The app measured
//    so runs without jemalloc's thread caches (MALLOC_CONF=tcache:false, unless the environment sets
//    MALLOC_CONF), whose filling and flushing would move the count by far more than the growth.
// TAVIO_BENCH_APP names the app binary to measure (an older commit's build, say); by default the one
// built beside the benchmark. Its login, start-up and memory are all measured on that binary.
// Both programs are measured the same way: the screen is polled until the row area shows the row.
// Runs itself inside a private keyring (the login is kept there between the app's starts).
#include "bench/BenchFigures.h"
#include "tests/app/WalkDisplay.h"
#include "tests/fakes/FakeGitLab.h"
#include "tests/fakes/SampleServices.h"
#include "tests/fakes/ServerThread.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kStarts = 5;
// A change of the allocator's count from one trip to the next that counts as a step, not noise, is at
// least this, and far beyond the noise of the changes (BenchFigures.h): a decoded picture kept or let
// go moves it by 5.2-6.4 MiB, where the QML engine's own collections take back about 1 MiB at once, and
// those must stay in the fit (they are what a collection takes back).
constexpr double kStepAtLeastKiB = 3072;
// The first home row's cards (below the tab bar and the row title).
const QRect kFirstRow(0, 220, 1920, 330);
const QRect kLoginButton(720, 560, 480, 380);
const QRgb kLoginGreen = qRgb(0x2B, 0xA8, 0x5F);

bool showsPictures(const QImage &image) {
    return walk::look::hues(image, kFirstRow) >= 4;
}

// The first home row's cards (their placeholders or pictures) on the black page, or the floor's band.
bool showsRow(const QImage &image) {
    return walk::look::lit(image, kFirstRow) >= 0.15;
}

// The title page's Play button, white while focused, in the lower left.
bool showsPlayFocused(const QImage &image) {
    const QRect block = walk::look::whiteBlock(image, QRect(0, 640, 700, 440), 150);
    return block.width() >= 280 && block.height() >= 60 && block.height() <= 130;
}

// The floor: a window that asks the catalogue for one page and then paints a many-coloured band
// where the app's first row is.
int minimalWindow(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(import QtQuick
Window {
    property bool answered: false
    width: 1920; height: 1080; visible: true; color: "black"
    Rectangle {
        visible: answered; x: 0; y: 220; width: 1920; height: 330
        gradient: Gradient { orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: "red" } GradientStop { position: 0.2; color: "yellow" }
            GradientStop { position: 0.4; color: "lime" } GradientStop { position: 0.6; color: "cyan" }
            GradientStop { position: 0.8; color: "blue" } GradientStop { position: 1.0; color: "magenta" } }
    }
})",
                    QUrl(QStringLiteral("qrc:/bench-inline/Minimal.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    QObject *window = engine.rootObjects().constFirst();
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(QString::fromLocal8Bit(argv[2]))));
    QObject::connect(reply, &QNetworkReply::finished, window, [window, reply] {
        reply->readAll();
        window->setProperty("answered", true);
    });
    if (auto *quick = qobject_cast<QQuickWindow *>(window))
        quick->showFullScreen();
    return QGuiApplication::exec();
}

} // namespace

class BenchApp : public QObject {
    Q_OBJECT

public:
    explicit BenchApp(QString display) : m_remote(display), m_display(std::move(display)) {}

private:
    walk::Remote m_remote;
    QString m_display;
    QTemporaryDir m_home;
    std::vector<std::unique_ptr<fakes::ServerThread>> m_servers;
    QHash<QString, fakes::FakeService *> m_services;
    QProcessEnvironment m_environment;
    QProcessEnvironment m_probed; // with the heap probe preloaded (HeapProbe.cpp)

    static QImage grab() {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    }
    static bool waitForScreen(const std::function<bool(const QImage &)> &shows, int timeoutMs = 60000) {
        return QTest::qWaitFor([&] { return shows(grab()); }, timeoutMs);
    }
    int requestsTo(const QString &service, const QByteArray &prefix) const {
        int n = 0;
        for (const auto &request : m_services.value(service)->requests())
            n += request.path().startsWith(prefix) ? 1 : 0;
        return n;
    }

    std::unique_ptr<QProcess> start(const QString &program, const QStringList &arguments) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(m_environment);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start(program, arguments);
        process->waitForStarted();
        return process;
    }
    static void stop(QProcess &process) {
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
        }
    }
    // Milliseconds from start to the row area showing pictures, and the process left running. With
    // `row`, the milliseconds to the row itself (before its pictures) too.
    qint64 timeToPictures(QProcess &process, const QString &program, const QStringList &arguments,
                          qint64 *row = nullptr, const QProcessEnvironment *environment = nullptr) {
        QElapsedTimer timer;
        timer.start();
        process.setProcessEnvironment(environment ? *environment : m_environment);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        if (row)
            *row = waitForScreen(&showsRow) ? timer.elapsed() : -1;
        if (!waitForScreen(&showsPictures))
            return -1;
        return timer.elapsed();
    }
    static QString app() {
        const QString chosen = qEnvironmentVariable("TAVIO_BENCH_APP");
        return chosen.isEmpty() ? QStringLiteral(TAVIO_BINARY_DIR "/Tavio_tvOS/tavio") : chosen;
    }
    QString catalogueUrl() const {
        return m_services.value(QStringLiteral("catalogue"))->baseUrl().toString() +
               QStringLiteral("/api/media/filter/all?type=movie&sort=playCount&order=desc&limit=20&page=1");
    }

    QString heapSocket() const { return m_home.filePath(QStringLiteral("heap.sock")); }
    qint64 heapInUseKiB(bool collect, QString *allocator) const;
    const int m_trips = bench::envInt("TAVIO_BENCH_ROUND_TRIPS", 60);
    void roundTrips(bool collect, QList<qint64> &resident, QList<qint64> &inUse, QList<qint64> &takenBack,
                    QString *allocator);

private slots:
    void initTestCase();
    void startUpToTheFirstHomeRowBesideAMinimalWindow();
    void memoryAtHomeWithThreeTabsBesideAMinimalWindow();
    void memoryOverRoundTripsToTheTitlePage();
};

void BenchApp::initTestCase() {
    QVERIFY(m_home.isValid());
    fakes::SampleOptions options;
    for (const fakes::SampleService &sample : fakes::sampleServices()) {
        auto server = std::make_unique<fakes::ServerThread>();
        QVERIFY(server->isListening());
        m_services.insert(sample.name, &server->service());
        options.baseUrls.insert(sample.name, server->baseUrl());
        m_servers.push_back(std::move(server));
    }
    for (const fakes::SampleService &sample : fakes::sampleServices()) {
        if (sample.name == QLatin1String("gitlab"))
            fakes::FakeGitLab(*m_services.value(sample.name)).setReleases("[]");
        else
            sample.setup(*m_services.value(sample.name), options);
    }
    QFile config(m_home.filePath(QStringLiteral("tavio.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[services]\n");
    for (auto it = m_services.cbegin(); it != m_services.cend(); ++it)
        config.write(it.key().toUtf8() + '=' + it.value()->baseUrl().toString().toUtf8() + '\n');
    config.close();

    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("DISPLAY"), m_display);
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_environment.insert(QStringLiteral("TAVIO_CONFIG"), config.fileName());
    m_environment.insert(QStringLiteral("TAVIO_FULLSCREEN"), QStringLiteral("1"));
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
    m_probed = m_environment;
    m_probed.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TAVIO_HEAP_PROBE));
    m_probed.insert(QStringLiteral("TAVIO_BENCH_HEAP_SOCKET"), heapSocket());
    // jemalloc counts the blocks its threads' caches hold freed as in use, and those caches fill and
    // flush as they please: its count then wanders by a megabyte over tens of trips and hides a growth
    // of 30 KiB a trip. Without them it counts what the app holds. (A MALLOC_CONF the environment
    // sets is kept as it is; the C library's heap ignores the setting.)
    if (!m_probed.contains(QStringLiteral("MALLOC_CONF")))
        m_probed.insert(QStringLiteral("MALLOC_CONF"), QStringLiteral("tcache:false"));

    // One login by remote; later starts find it in the keyring and open at home.
    auto first = start(app(), {});
    QVERIFY(
        waitForScreen([](const QImage &image) { return walk::look::share(image, kLoginButton, kLoginGreen) > 0.08; }));
    QVERIFY(QTest::qWaitFor([&] { return m_remote.focusWindowOf(first->processId()); }, 10000));
    QVERIFY(m_remote.type(QStringLiteral("demo")) && m_remote.press(QStringLiteral("Return")) &&
            m_remote.type(QStringLiteral("demo")) &&
            m_remote.press(QStringList{QStringLiteral("Return"), QStringLiteral("Return")}));
    QVERIFY(waitForScreen(&showsPictures));
    stop(*first);
}

void BenchApp::startUpToTheFirstHomeRowBesideAMinimalWindow() {
    const QString self = QCoreApplication::applicationFilePath();
    const QString loadBefore = bench::loadNote();
    const QStringList minimalArguments{QStringLiteral("--minimal-window"), catalogueUrl()};
    QList<qint64> appRows;
    QList<qint64> appPictures;
    QList<qint64> minimalTimes;
    for (int i = 0; i <= kStarts; ++i) {
        QProcess app;
        qint64 row = -1;
        const qint64 pictures = timeToPictures(app, this->app(), {QStringLiteral("--no-launch-hold")}, &row);
        stop(app);
        QProcess minimal;
        const qint64 m = timeToPictures(minimal, self, minimalArguments);
        stop(minimal);
        QVERIFY2(row > 0 && pictures > 0 && m > 0, "a program showed no row");
        if (i > 0) { // the first pair warms the file cache
            appRows.append(row);
            appPictures.append(pictures);
            minimalTimes.append(m);
        }
    }
    const qint64 m = bench::median(minimalTimes, qint64(-1));
    const auto report = [&](const char *what, const QList<qint64> &times) {
        const qint64 a = bench::median(times, qint64(-1));
        const double ratio = double(a) / double(m);
        std::printf("start-up to the first home row painted %s, launch hold taken out: app %lld ms, minimal window "
                    "+ one GET %lld ms (medians of %d), ratio %.2f (aim <= 1.5): %s; before: %s, after: %s\n",
                    what, static_cast<long long>(a), static_cast<long long>(m), kStarts, ratio,
                    bench::verdict(ratio <= 1.5), qPrintable(loadBefore), qPrintable(bench::loadNote()));
    };
    report("as placeholder cards", appRows);
    report("with its pictures showing (fading in)", appPictures);
    std::fflush(stdout);
}

void BenchApp::memoryAtHomeWithThreeTabsBesideAMinimalWindow() {
    const QString loadBefore = bench::loadNote();
    QProcess minimal;
    QVERIFY(timeToPictures(minimal, QCoreApplication::applicationFilePath(),
                           {QStringLiteral("--minimal-window"), catalogueUrl()}) > 0);
    QTest::qWait(2000);
    const qint64 floor = bench::residentKiB(minimal.processId());
    const qint64 floorFiles = bench::residentKiB(minimal.processId(), "RssFile:");
    stop(minimal);

    QProcess app;
    QVERIFY(timeToPictures(app, this->app(), {}) > 0);
    QVERIFY(QTest::qWaitFor([&] { return m_remote.focusWindowOf(app.processId()); }, 10000));
    // Up to the tab bar, then along it: the TV shows' and the concerts' rows load in turn.
    for (const char *tab : {"tvshow", "concert"}) {
        const int before = requestsTo(QStringLiteral("catalogue"), "/api/media/filter/");
        QVERIFY(m_remote.press(QStringList{QStringLiteral("Up"), QStringLiteral("Right")}));
        QVERIFY2(QTest::qWaitFor([&] { return requestsTo(QStringLiteral("catalogue"), "/api/media/filter/") > before; },
                                 30000),
                 tab);
        QVERIFY2(waitForScreen(&showsPictures), tab);
    }
    QTest::qWait(2000);
    const qint64 home = bench::residentKiB(app.processId());
    const qint64 homeFiles = bench::residentKiB(app.processId(), "RssFile:");
    stop(app);
    std::printf("resident memory at home with three tabs' rows: app %lld KiB, minimal window %lld KiB, ratio %.2f "
                "(aim <= 1.3): %s; of which mapped files (libraries, fonts): app %lld KiB, minimal window %lld KiB; "
                "before: %s, after: %s\n",
                static_cast<long long>(home), static_cast<long long>(floor), double(home) / double(floor),
                bench::verdict(double(home) / double(floor) <= 1.3), static_cast<long long>(homeFiles),
                static_cast<long long>(floorFiles), qPrintable(loadBefore), qPrintable(bench::loadNote()));
    std::fflush(stdout);
}

// The app's allocator's count of bytes in use in KiB, from the probe preloaded into it, after the QML
// engine's garbage collection with `collect`; -1 when it did not answer within 20 s.
qint64 BenchApp::heapInUseKiB(bool collect, QString *allocator) const {
    QLocalSocket probe;
    probe.connectToServer(heapSocket());
    if (!probe.waitForConnected(5000))
        return -1;
    probe.write(collect ? "collect\n" : "count\n");
    QByteArray answer;
    const QDeadlineTimer deadline(20000);
    while (!answer.contains('\n') && !deadline.hasExpired() &&
           (probe.bytesAvailable() > 0 || probe.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))))
        answer += probe.readAll();
    // "<allocator> <bytes> <collected>"
    const QList<QByteArray> fields = answer.trimmed().split(' ');
    if (fields.size() != 3 || (collect && fields.at(2) != "1"))
        return -1;
    *allocator = QString::fromLatin1(fields.at(0));
    const qint64 bytes = fields.at(1).toLongLong();
    return bytes >= 0 ? bytes / 1024 : -1;
}

// Round trips card -> title page -> back in a new app process, the resident size and the allocator's
// count of bytes in use (after a garbage collection with `collect`, and what it took back) read after each.
void BenchApp::roundTrips(bool collect, QList<qint64> &resident, QList<qint64> &inUse, QList<qint64> &takenBack,
                          QString *allocator) {
    QFile::remove(heapSocket());
    QProcess app;
    QVERIFY(timeToPictures(app, this->app(), {}, nullptr, &m_probed) > 0);
    QVERIFY(QTest::qWaitFor([&] { return m_remote.focusWindowOf(app.processId()); }, 10000));
    for (int i = 0; i < m_trips; ++i) {
        // Select opens the focused card's title page (its Play button focused); Menu comes back.
        QVERIFY(m_remote.press(QStringLiteral("Return")));
        QVERIFY(waitForScreen([](const QImage &image) { return showsPlayFocused(image); }));
        QVERIFY(m_remote.press(QStringLiteral("Escape")));
        QVERIFY(waitForScreen([](const QImage &image) { return !showsPlayFocused(image) && showsPictures(image); }));
        // The page's teardown runs, and the loader lets the page's decoded picture (6.3 MiB) go 2 s after
        // handing it out (RemoteImageLoader::kKeepDecoded): read after that, never in between.
        QTest::qWait(2500);
        resident.append(bench::residentKiB(app.processId()));
        // Then read once the count holds still for a second (five readings a quarter of a second apart
        // within a page of each other), at most 10 s.
        QList<qint64> readings;
        const auto still = [&readings] {
            if (readings.size() < 5)
                return false;
            const auto [least, most] = std::minmax_element(readings.cend() - 5, readings.cend());
            return *most - *least <= bench::kGrowthAimKiB;
        };
        for (int k = 0; k < 40 && (readings.isEmpty() || readings.last() >= 0) && !still(); ++k) {
            if (k > 0)
                QTest::qWait(250);
            readings.append(heapInUseKiB(false, allocator));
        }
        const qint64 current = readings.last();
        inUse.append(collect ? heapInUseKiB(true, allocator) : current);
        QVERIFY2(inUse.last() >= 0, "the heap probe in the app did not answer");
        takenBack.append(current - inUse.last());
    }
    stop(app);
}

void BenchApp::memoryOverRoundTripsToTheTitlePage() {
    QElapsedTimer took;
    took.start();
    const QString loadBefore = bench::loadNote();
    QString allocator;
    QList<qint64> resident;
    QList<qint64> inUse;
    QList<qint64> takenBack;
    roundTrips(false, resident, inUse, takenBack, &allocator);
    if (QTest::currentTestFailed())
        return;
    const QString loadBetween = bench::loadNote();
    QList<qint64> residentCollected;
    QList<qint64> inUseCollected;
    takenBack.clear();
    roundTrips(true, residentCollected, inUseCollected, takenBack, &allocator);
    if (QTest::currentTestFailed())
        return;
    // The early trips may each keep something once (a cache filling, a library mapped); growth is what
    // the trips after them add, trip after trip.
    const int settled = m_trips >= 20 ? 10 : m_trips / 2;
    const bench::SteppedTrend held = bench::steppedTrend(inUse, settled, kStepAtLeastKiB);
    const bench::SteppedTrend collected = bench::steppedTrend(inUseCollected, settled, kStepAtLeastKiB);
    const QString loadAfter = bench::loadNote();
    const auto seriesOf = [](const QList<qint64> &kib) {
        QStringList series;
        for (qint64 k : kib)
            series.append(QString::number(k));
        return series.join(QLatin1Char(' '));
    };
    std::printf("resident memory over %d round trips card -> title page -> back: after the first %lld KiB, after the "
                "last %lld KiB; %s; before: %s, after: %s\n  after each trip, KiB: %s\n",
                m_trips, static_cast<long long>(resident.first()), static_cast<long long>(resident.last()),
                qPrintable(bench::trendNote(bench::trend(resident, settled), "trips")), qPrintable(loadBefore),
                qPrintable(loadBetween), qPrintable(seriesOf(resident)));
    const auto report = [&](const char *when, const QList<qint64> &kib, const bench::SteppedTrend &t,
                            const QString &before, const QString &after) {
        std::printf("bytes in use by the allocator (%s's own count) over %d round trips card -> title page -> back, "
                    "%s: after the first %lld KiB, after the last %lld KiB; %s; %s; before: %s, after: %s\n"
                    "  after each trip, KiB: %s\n",
                    qPrintable(allocator), m_trips, when, static_cast<long long>(kib.first()),
                    static_cast<long long>(kib.last()), qPrintable(bench::trendNote(t.trend, "trips")),
                    qPrintable(bench::steppedNote(t, "trip")), qPrintable(before), qPrintable(after),
                    qPrintable(seriesOf(kib)));
    };
    report("read after each trip", inUse, held, loadBefore, loadBetween);
    report("read after each trip once the QML engine's garbage is collected (another app process)", inUseCollected,
           collected, loadBetween, loadAfter);
    // Growth that a collection takes back is garbage waiting for one; growth that stays is held.
    const auto is = [](const bench::SteppedTrend &t, const char *verdict) {
        return qstrcmp(bench::growthVerdict(t.trend), verdict) == 0;
    };
    const char *what = "not told, the errors are too wide";
    if (is(held, "met"))
        what = "none to tell, the trips grow nothing without a collection";
    else if (is(held, "missed") && is(collected, "met"))
        what = "garbage, a collection takes it back";
    else if (is(held, "missed") && is(collected, "missed"))
        what = "held, a collection does not take it back";
    std::printf("the allocator's growth over the round trips, without and with the QML engine's garbage collected: "
                "%+.1f ± %.1f and %+.1f ± %.1f KiB a trip (standard errors): %s; the collection took back a median "
                "%lld KiB after each trip (least %lld, most %lld); %d trips each, %.0f s in all\n",
                held.trend.perRound, held.trend.error, collected.trend.perRound, collected.trend.error, what,
                static_cast<long long>(bench::median(takenBack, qint64(-1))),
                static_cast<long long>(*std::min_element(takenBack.cbegin(), takenBack.cend())),
                static_cast<long long>(*std::max_element(takenBack.cbegin(), takenBack.cend())), m_trips,
                double(took.elapsed()) / 1000);
    std::fflush(stdout);
}

int main(int argc, char *argv[]) {
    if (argc > 2 && qstrcmp(argv[1], "--minimal-window") == 0)
        return minimalWindow(argc, argv);
    // The app keeps its login in the Secret Service: run inside a private one.
    if (qEnvironmentVariableIsEmpty("TAVIO_BENCH_IN_KEYRING")) {
        qputenv("TAVIO_BENCH_IN_KEYRING", "1");
        const QByteArray wrapper = TAVIO_SOURCE_DIR "/tests/tools/run-with-keyring.sh";
        QByteArray self(4096, '\0');
        const ssize_t length = ::readlink("/proc/self/exe", self.data(), std::size_t(self.size() - 1));
        self.truncate(length > 0 ? length : 0);
        std::vector<char *> arguments{const_cast<char *>(wrapper.constData()), self.data()};
        for (int i = 1; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        ::execv(wrapper.constData(), arguments.data());
        std::perror("run-with-keyring.sh");
        return 1;
    }
    walk::XServer server;
    if (!server.start()) {
        std::fputs("the benchmark needs Xvfb: could not start it\n", stderr);
        return 1;
    }
    qputenv("DISPLAY", server.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    BenchApp bench(server.display());
    return QTest::qExec(&bench, argc, argv);
}

#include "bench_app.moc"
