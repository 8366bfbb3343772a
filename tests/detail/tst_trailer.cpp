// The trailer lookup of a title page and the yt-dlp extractor under it, run against a stand-in
// script (data/fake-yt-dlp) that answers like yt-dlp with streams on a local address: the video id
// rule, the stream preference, the process's arguments, and every way a lookup ends. Then the real
// yt-dlp against the sample run's video site, offline.
#include "HeldExtractor.h"
#include "Tavio_tvOS/core/AppState.h"
#include "Tavio_tvOS/core/Localization.h"
#include "Tavio_tvOS/core/Log.h"
#include "Tavio_tvOS/detail/TrailerLookup.h"
#include "Tavio_tvOS/settings/SettingStore.h"
#include "platform/ChildProcess.h"
#include "platform/Config.h"
#include "platform/YouTubeExtractor.h"
#include "platform/testing/RoundTrip.h"
#include "tests/fakes/SampleServices.h"
#include "tests/tools/Patience.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tavio;
using namespace Qt::StringLiterals;
using platform::YtDlpClient;

namespace {

const QString kScript = QStringLiteral(TAVIO_TEST_DATA_DIR "/fake-yt-dlp");
const QString kMedia = u"http://127.0.0.1:18999"_s;
const QString kSite = u"https://www.youtube.com"_s;

struct Answer {
    std::optional<platform::YouTubeVideo> video;
    std::optional<platform::Error> error;
    int calls = 0;
};

// An extractor whose answer comes when the test says, whatever was cancelled before: as the real one's
// answer that was already on its way when the lookup was called off.
class LateExtractor final : public platform::YouTubeClient {
public:
    struct Operation final : platform::YouTubeOperation {
        int *cancels;
        explicit Operation(int *cancels) : cancels(cancels) {}
        void cancel() override { ++*cancels; }
    };
    std::shared_ptr<platform::YouTubeOperation> getVideo(const QString &, Completion completion) override {
        m_completion = std::move(completion);
        return std::make_shared<Operation>(&cancels);
    }
    void answer(std::optional<platform::YouTubeVideo> video, std::optional<platform::Error> error) {
        if (m_completion)
            std::exchange(m_completion, nullptr)(std::move(video), std::move(error));
    }
    int cancels = 0;

private:
    Completion m_completion;
};

// Every descriptor below a limit is taken but `left`, while this lives: what the process opens
// meanwhile fails for want of a descriptor. The limit lies just past the highest descriptor open, or
// below the number of those open, as a limit lowered from outside leaves the process.
class FullDescriptorTable {
public:
    enum class Limit { pastTheHighest, belowTheOpenCount };

    explicit FullDescriptorTable(int left, Limit limit = Limit::pastTheHighest) {
        if (::getrlimit(RLIMIT_NOFILE, &m_saved) != 0)
            return;
        const QList<int> open = detailtest::HeldExtractor::descriptors(::getpid());
        rlimit low = m_saved;
        low.rlim_cur = rlim_t(limit == Limit::pastTheHighest ? open.last() + 4 : open.size() / 2);
        if (::setrlimit(RLIMIT_NOFILE, &low) != 0)
            return;
        m_lowered = true;
        for (int fd = 0; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            m_taken.append(fd);
        m_full = errno == EMFILE && m_taken.size() >= left;
        for (int i = 0; i < left && !m_taken.isEmpty(); ++i)
            ::close(m_taken.takeLast());
    }
    ~FullDescriptorTable() {
        for (const int fd : std::as_const(m_taken))
            ::close(fd);
        if (m_lowered)
            ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    FullDescriptorTable(const FullDescriptorTable &) = delete;
    FullDescriptorTable &operator=(const FullDescriptorTable &) = delete;
    bool isFull() const { return m_full; }

private:
    rlimit m_saved{};
    bool m_lowered = false;
    bool m_full = false;
    QList<int> m_taken;
};

} // namespace

class TestTrailer : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_argsFile;
    std::unique_ptr<SettingStore> m_store;
    std::shared_ptr<AppState> m_appState;

    QStringList lastArguments() const {
        QFile file(m_argsFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList runs = QString::fromUtf8(file.readAll()).split(u"--end--\n"_s, Qt::SkipEmptyParts);
        return runs.isEmpty() ? QStringList() : runs.last().split(u'\n', Qt::SkipEmptyParts);
    }
    int runs() const {
        QFile file(m_argsFile);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count("--end--")) : 0;
    }
    Answer ask(YtDlpClient &client, const QString &id, int timeoutMs = 10000) {
        auto answer = std::make_shared<Answer>();
        bool returned = false;
        client.getVideo(id, [answer, &returned](auto video, auto error) {
            QVERIFY(returned); // never inside getVideo()
            answer->video = std::move(video);
            answer->error = std::move(error);
            ++answer->calls;
        });
        returned = true;
        [&] {
            QTRY_COMPARE_WITH_TIMEOUT(answer->calls, 1, timeoutMs);
            // An answer is posted to the event loop; a second one of the same run would have been
            // posted beside it, so it would have come before a call posted now.
            QVERIFY(platform::testing::postedCallsRun());
            QCOMPARE(answer->calls, 1);
        }();
        return *answer;
    }
    bool overlayLoading() const { return m_appState->activityOverlayState().isLoading(); }

    // A held lookup called off, with descriptors to spare, until all it started is reaped. The
    // undefined-behaviour sanitizer checks an object's type with a pipe of its own the first time a
    // call goes through it: a row that leaves no descriptor has these checks made here first.
    void callOffAHeldLookup() {
        detailtest::HeldExtractor held;
        YtDlpClient client(kScript);
        TrailerLookup lookup(u"watch?v=hold"_s, client);
        lookup.playTrailer();
        QTRY_VERIFY_WITH_TIMEOUT(held.processes() && held.helpers().size() == 4, tavio::test::kPatienceMs);
        const auto [run, child] = *held.processes();
        const QList<qint64> helpers = held.helpers();
        for (const qint64 helper : helpers)
            QTRY_COMPARE_WITH_TIMEOUT(detailtest::HeldExtractor::program(helper), QByteArray("sh"),
                                      tavio::test::kPatienceMs);
        QVERIFY(lookup.cancel());
        for (const qint64 pid : QList<qint64>{run, child} + helpers)
            QTRY_VERIFY2_WITH_TIMEOUT(detailtest::HeldExtractor::reaped(pid), qPrintable(QString::number(pid)),
                                      tavio::test::kPatienceMs);
    }

private slots:
    void initTestCase() {
        StringTable::setLocalization(u"en"_s);
        // As the app does at its start: what the extractor leaves behind comes to this process.
        QVERIFY(platform::becomeSubreaper());
        m_argsFile = m_dir.filePath(u"args.txt"_s);
        qputenv("TAVIO_FAKE_YTDLP_ARGS", m_argsFile.toUtf8());
        qputenv("TAVIO_FAKE_YTDLP_MEDIA", kMedia.toUtf8());
        m_store = std::make_unique<SettingStore>();
        auto *configuration = new InterfaceConfiguration(*m_store);
        m_appState =
            std::make_shared<AppState>(ActivityOverlayView::OverlayState::hide(), false, configuration, nullptr);
        configuration->setParent(m_appState.get());
        Resolver::shared().add(m_appState);
    }
    void init() {
        QFile::remove(m_argsFile);
        platform::Config::setForTesting(u"services/youtube"_s, kSite);
    }

    void videoIdIsEverythingAfterTheFirstEquals_data() {
        QTest::addColumn<QString>("trailer");
        QTest::addColumn<QString>("id"); // "-": none
        QTest::newRow("watch link") << u"www.youtube.com/watch?v=Pel1sky1999"_s << u"Pel1sky1999"_s;
        QTest::newRow("more parameters stay") << u"https://www.youtube.com/watch?v=abc&t=10s"_s << u"abc&t=10s"_s;
        QTest::newRow("first = belongs to another")
            << u"https://youtube.com/watch?feature=share&v=abc"_s << u"share&v=abc"_s;
        QTest::newRow("nothing after =") << u"https://youtube.com/watch?v="_s << QString();
        QTest::newRow("no =") << u"https://youtu.be/abc"_s << u"-"_s;
        QTest::newRow("empty") << QString() << u"-"_s;
    }
    void videoIdIsEverythingAfterTheFirstEquals() {
        QFETCH(QString, trailer);
        QFETCH(QString, id);
        const auto found = TrailerLookup::videoId(trailer);
        QCOMPARE(found.value_or(u"-"_s), id);
    }

    // The process: no shell, yt-dlp's own configuration ignored, the watch page of the configured
    // video site after "--" with the id percent-encoded into it.
    void extractorRunsYtDlpWithAnArgumentList_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("page");
        QTest::newRow("the real site") << kSite << kSite + u"/watch?v=tag18%26t%3D1%20%3Brm%20-rf"_s;
        QTest::newRow("a site under a path") << u"http://127.0.0.1:18414/videos/"_s
                                             << u"http://127.0.0.1:18414/videos/watch?v=tag18%26t%3D1%20%3Brm%20-rf"_s;
    }
    void extractorRunsYtDlpWithAnArgumentList() {
        QFETCH(QString, site);
        QFETCH(QString, page);
        platform::Config::setForTesting(u"services/youtube"_s, site);
        YtDlpClient client(kScript);
        const Answer answer = ask(client, u"tag18&t=1 ;rm -rf"_s);
        QVERIFY(!answer.error);
        const QStringList args = lastArguments();
        QCOMPARE(args.first(), u"--ignore-config"_s);
        QVERIFY(args.contains(u"--dump-single-json"_s));
        QCOMPARE(args.at(args.size() - 2), u"--"_s);
        QCOMPARE(args.last(), page);
    }

    // Without a video site in the configuration nothing is run, and the answer says what is missing.
    void noVideoSiteRunsNothing() {
        platform::Config::setForTesting(u"services/youtube"_s, QString());
        YtDlpClient client(kScript);
        const Answer answer = ask(client, u"tag18"_s);
        QVERIFY(!answer.video);
        QVERIFY(answer.error);
        QVERIFY2(answer.error->description().startsWith(u"No video site is set for trailers"_s),
                 qPrintable(answer.error->description()));
        QCOMPARE(runs(), 0);
    }

    void streamPreference_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("stream"); // empty: a video without stream
        QTest::newRow("HLS manifest first") << u"hls"_s << kMedia + u"/hls/master.m3u8"_s;
        QTest::newRow("then 22") << u"tag22"_s << kMedia + u"/range/22.mp4"_s;
        QTest::newRow("then 18") << u"tag18"_s << kMedia + u"/range/18.mp4"_s;
        QTest::newRow("then 36") << u"tag36"_s << kMedia + u"/range/36.3gp"_s;
        QTest::newRow("none of them") << u"none"_s << QString();
        QTest::newRow("not a web address") << u"ftp"_s << QString();
    }
    void streamPreference() {
        QFETCH(QString, id);
        QFETCH(QString, stream);
        YtDlpClient client(kScript);
        const Answer answer = ask(client, id);
        QVERIFY(!answer.error);
        QVERIFY(answer.video);
        QCOMPARE(answer.video->identifier, id);
        QCOMPARE(answer.video->streamURL.value_or(QUrl()).toString(), stream);
    }

    void extractorFailures_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("timeLimitMs");
        QTest::addColumn<QString>("error");
        QTest::newRow("not installed")
            << u"/nonexistent/yt-dlp"_s << u"tag18"_s << 30000
            << u"The trailer extractor could not be started (program \"/nonexistent/yt-dlp\"). "
               u"Is yt-dlp installed?"_s;
        QTest::newRow("fails") << kScript << u"fail1"_s << 30000
                               << u"The trailer extractor failed: ERROR: [youtube] fail1: Video unavailable"_s;
        QTest::newRow("not JSON") << kScript << u"garbage"_s << 30000
                                  << u"The trailer extractor gave an answer that cannot be read: "_s;
        QTest::newRow("time limit") << kScript << u"slow"_s << 300
                                    << u"The trailer extractor did not answer within 0.3 s."_s;
        // Output without end is read no further than the limit, and the child is ended, long
        // before the time limit.
        QTest::newRow("endless answer") << kScript << u"flood"_s << 30000
                                        << u"The trailer extractor wrote more than 8 MB and was stopped."_s;
        QTest::newRow("endless error output")
            << kScript << u"errflood"_s << 30000 << u"The trailer extractor wrote more than 8 MB and was stopped."_s;
    }
    void extractorFailures() {
        QFETCH(QString, program);
        QFETCH(QString, id);
        QFETCH(int, timeLimitMs);
        QFETCH(QString, error);
        YtDlpClient client(program, std::chrono::milliseconds(timeLimitMs));
        QElapsedTimer clock;
        clock.start();
        const Answer answer = ask(client, id);
        QVERIFY(!answer.video);
        QVERIFY(answer.error);
        QVERIFY2(answer.error->description().startsWith(error), qPrintable(answer.error->description()));
        QVERIFY(clock.elapsed() < 10000);
    }

    void programComesFromTheSetting() {
        platform::Config::setForTesting(u"trailer/extractor"_s, kScript);
        YtDlpClient client;
        QCOMPARE(client.program(), kScript);
        platform::Config::setForTesting(u"trailer/extractor"_s, QString());
        QCOMPARE(client.program(), u"yt-dlp"_s);
    }

    // ---- the lookup of the trailer button: the overlay ends with every path; a failure is shown ----

    void lookupEndsHideTheOverlay_data() {
        QTest::addColumn<QString>("trailer"); // "-": the title has none
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("playing");
        QTest::addColumn<QString>("printed"); // a line that must be printed; empty: none
        QTest::addColumn<QString>("error");   // what the error alert shows; empty: none
        QTest::addColumn<QString>("logged");  // what the log keeps of the failure; empty: none
        const QString unavailable = u"The trailer could not be loaded. Please try again later."_s;
        QTest::newRow("stream") << u"www.youtube.com/watch?v=tag22&x=1"_s << true << kMedia + u"/range/22.mp4"_s
                                << u"VideoURL:  "_s + kMedia + u"/range/22.mp4"_s << QString() << QString();
        QTest::newRow("no trailer") << u"-"_s << false << QString() << QString() << QString() << QString();
        QTest::newRow("no =") << u"https://youtu.be/abc"_s << false << QString() << QString() << QString() << QString();
        QTest::newRow("video without stream")
            << u"watch?v=none"_s << true << QString() << QString() << QString() << QString();
        QTest::newRow("extractor error")
            << u"watch?v=fail2"_s << true << QString()
            << u"Error:  The trailer extractor failed: ERROR: [youtube] fail2: Video unavailable"_s << unavailable
            << u"The trailer could not be loaded: The trailer extractor failed: ERROR: [youtube] fail2: "
               "Video unavailable"_s;
        QTest::newRow("video site not reached")
            << u"watch?v=refused1"_s << true << QString() << QString() << unavailable
            << u"(caused by URLError(ConnectionRefusedError(111, 'Connection refused')))"_s;
    }
    void lookupEndsHideTheOverlay() {
        QFETCH(QString, trailer);
        QFETCH(bool, asks);
        QFETCH(QString, playing);
        QFETCH(QString, printed);
        QFETCH(QString, error);
        QFETCH(QString, logged);
        YtDlpClient client(kScript);
        TrailerLookup lookup(trailer == u"-"_s ? std::nullopt : std::optional(trailer), client);
        QCOMPARE(lookup.hasTrailer(), trailer != u"-"_s);
        QList<bool> overlay;
        QObject watching; // ends the connection with this test
        connect(m_appState.get(), &AppState::activityOverlayStateChanged, &watching, [&] {
            overlay.append(overlayLoading());
            if (overlayLoading())
                QCOMPARE(m_appState->activityOverlayText(), u"Getting trailer video..."_s);
        });
        if (!printed.isEmpty())
            QTest::ignoreMessage(QtInfoMsg, printed.toUtf8());
        QSignalSpy played(&lookup, &TrailerLookup::playingTrailerChanged);
        lookup.playTrailer();
        QTRY_VERIFY_WITH_TIMEOUT(!overlayLoading(), 10000);
        // The lookup ends in the extractor's answer, posted to the event loop; anything more it would
        // do comes from a second answer, which would have come before a call posted now.
        QVERIFY(platform::testing::postedCallsRun());
        QCOMPARE(overlay.first(), true);
        QCOMPARE(overlay.last(), false);
        QCOMPARE(runs(), asks ? 1 : 0);
        QCOMPARE(lookup.playingTrailer().toString(), playing);
        QCOMPARE(played.size(), playing.isEmpty() ? 0 : 1);
        QCOMPARE(lookup.errorMessage(), error);
        if (!logged.isEmpty()) {
            QFile log(Log::shared().file());
            QVERIFY(log.open(QIODevice::ReadOnly));
            QVERIFY2(QString::fromUtf8(log.readAll()).contains(logged), qPrintable(logged));
        }
        lookup.clearError();
        QCOMPARE(lookup.errorMessage(), QString());
    }

    // Dismissing the trailer player clears it; the next press asks the extractor again.
    void everyPressLooksUpAgain() {
        YtDlpClient client(kScript);
        TrailerLookup lookup(u"watch?v=hls"_s, client);
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"^VideoURL: "_s));
        lookup.playTrailer();
        QTRY_VERIFY_WITH_TIMEOUT(!lookup.playingTrailer().isEmpty(), 10000);
        lookup.dismissTrailer();
        QVERIFY(lookup.playingTrailer().isEmpty());
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"^VideoURL: "_s));
        lookup.playTrailer();
        QTRY_VERIFY_WITH_TIMEOUT(!lookup.playingTrailer().isEmpty(), 10000);
        QCOMPARE(runs(), 2);
    }

    // The page goes away mid-lookup: the overlay goes too, and the extractor is stopped and reaped
    // (no process left, not even a zombie) while the event loop runs on.
    void pageGoneMidLookupHidesTheOverlay() {
        const QString pidFile = m_dir.filePath(u"pids.txt"_s);
        qputenv("TAVIO_FAKE_YTDLP_PIDS", pidFile.toUtf8());
        const auto unset = qScopeGuard([] { qunsetenv("TAVIO_FAKE_YTDLP_PIDS"); });
        YtDlpClient client(kScript);
        auto lookup = std::make_unique<TrailerLookup>(u"watch?v=slow"_s, client);
        lookup->playTrailer();
        QVERIFY(overlayLoading());
        QByteArray pid;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QFile file(pidFile);
                pid = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
                return !pid.isEmpty();
            }(),
            10000);
        const QString proc = u"/proc/"_s + QString::fromLatin1(pid);
        QVERIFY(QFile::exists(proc));
        lookup.reset();
        QVERIFY(!overlayLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(proc), 10000);
    }

    // However a lookup ends (called off, its page gone, the app quitting, or answered and then the
    // app quitting), the extractor ends, and so does what it started: its child and four helpers, one
    // left in its group, one moved into a session of its own, and two that also dropped the
    // environment they were given, in a session and in a process group of their own; all of them are
    // reaped, the helpers and the child by the app, whose children they became. (An extractor that
    // answered has ended by itself, which leaves the last two out of reach: the stand-in ends those
    // itself before it answers.) So it is too with a single descriptor left to the app as the lookup
    // ends, and with the app's limit lowered below the descriptors it holds until all is reaped. A quit
    // waits for the killed extractor, so the teardown that follows finds no process still running. A
    // lookup ended before its answer gets none.
    void everyEndOfALookupEndsWhatTheExtractorStarted_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("descriptors"); // "one left" as the lookup ends, or "none" until all is reaped
        QTest::newRow("called off") << u"cancel"_s << QString();
        QTest::newRow("called off, one descriptor left") << u"cancel"_s << u"one left"_s;
        QTest::newRow("called off, the limit below the open count") << u"cancel"_s << u"none"_s;
        QTest::newRow("page gone") << u"page"_s << QString();
        QTest::newRow("app quits") << u"quit"_s << QString();
        QTest::newRow("answered, then the app quits") << u"answer"_s << QString();
    }
    void everyEndOfALookupEndsWhatTheExtractorStarted() {
        QFETCH(QString, end);
        QFETCH(QString, descriptors);
        if (!descriptors.isEmpty()) {
            callOffAHeldLookup();
            if (QTest::currentTestFailed())
                return;
        }
        detailtest::HeldExtractor held;
        YtDlpClient client(kScript);
        auto lookup = std::make_unique<TrailerLookup>(u"watch?v=hold"_s, client);
        lookup->playTrailer();
        QTRY_VERIFY_WITH_TIMEOUT(held.processes(), tavio::test::kPatienceMs);
        const auto [run, child] = *held.processes();
        const QList<qint64> helpers = held.helpers();
        QCOMPARE(helpers.size(), 4);
        for (const qint64 pid : QList<qint64>{run, child} + helpers)
            QVERIFY(!detailtest::HeldExtractor::ended(pid));
        // Each helper has taken its place before the lookup ends: it runs its own shell, and the last
        // two hold nothing of the environment the run was given.
        for (const qint64 helper : helpers)
            QTRY_COMPARE_WITH_TIMEOUT(detailtest::HeldExtractor::program(helper), QByteArray("sh"),
                                      tavio::test::kPatienceMs);
        for (const qint64 helper : helpers.mid(2))
            QCOMPARE(detailtest::HeldExtractor::environment(helper), QByteArray());
        if (end == u"answer"_s) {
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"^VideoURL: "_s));
            QVERIFY(held.release());
            QTRY_VERIFY_WITH_TIMEOUT(!lookup->playingTrailer().isEmpty(), tavio::test::kPatienceMs);
        }
        std::optional<FullDescriptorTable> table;
        if (end == u"cancel"_s) {
            if (!descriptors.isEmpty()) {
                table.emplace(descriptors == u"none"_s ? 0 : 1, descriptors == u"none"_s
                                                                    ? FullDescriptorTable::Limit::belowTheOpenCount
                                                                    : FullDescriptorTable::Limit::pastTheHighest);
                QVERIFY(table->isFull());
            }
            QVERIFY(lookup->cancel());
            if (descriptors != u"none"_s)
                table.reset();
        } else if (end == u"page"_s) {
            lookup.reset();
        } else {
            // The loop of a quitting app ends: QCoreApplication says it is about to quit. Then, with no
            // turn of the loop between, the app's teardown deletes what it still owns, the extractor's
            // process among it; one still running would be killed and waited for there, with a warning.
            QTest::failOnWarning(QRegularExpression(u"QProcess: Destroyed while process"_s));
            const QMetaObject::Connection teardown =
                connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [] {
                    qDeleteAll(QCoreApplication::instance()->findChildren<QProcess *>(Qt::FindDirectChildrenOnly));
                });
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
            QCoreApplication::exec();
            disconnect(teardown);
        }
        // Whether a process is gone is asked without a descriptor.
        for (const qint64 pid : QList<qint64>{run, child} + helpers)
            QTRY_VERIFY2_WITH_TIMEOUT(detailtest::HeldExtractor::reaped(pid), qPrintable(QString::number(pid)),
                                      tavio::test::kPatienceMs);
        table.reset();
        if (end == u"answer"_s)
            return;
        QVERIFY(held.release());
        QVERIFY(platform::testing::postedCallsRun());
        QVERIFY(!held.answered());
        if (lookup)
            QVERIFY(lookup->playingTrailer().isEmpty());
    }

    // An extractor that cannot even be started (no descriptor left for its pipes) ends the lookup
    // with its failure, which the viewer is told as a trailer that could not be loaded.
    void extractorThatCannotStartEndsTheLookup() {
        YtDlpClient client(kScript);
        TrailerLookup lookup(u"watch?v=tag18"_s, client);
        {
            // Two descriptors are left: enough for a file or a pipe on the way (the sanitizers' checks
            // make one), too few for the extractor's input, output and error.
            const FullDescriptorTable table(2);
            QVERIFY(table.isFull());
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(u"Cannot create pipe"_s));
            lookup.playTrailer();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!overlayLoading(), 30000);
        QCOMPARE(lookup.errorMessage(), u"The trailer could not be loaded. Please try again later."_s);
        QFile log(Log::shared().file());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll())
                    .contains(u"The trailer could not be loaded: The trailer extractor could not be started"_s));
        QCOMPARE(runs(), 0);
        QVERIFY(lookup.playingTrailer().isEmpty());
    }

    // What the extractor starts inherits only the standard three descriptors: not the app's
    // sockets or files, even those a library opened without close-on-exec.
    void theExtractorInheritsOnlyTheStandardDescriptors() {
        const int file = ::open("/dev/null", O_RDONLY);
        int pair[2] = {-1, -1};
        QVERIFY(file >= 0);
        QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0);
        const auto closeThem = qScopeGuard([&] {
            ::close(file);
            ::close(pair[0]);
            ::close(pair[1]);
        });
        detailtest::HeldExtractor held;
        YtDlpClient client(kScript);
        TrailerLookup lookup(u"watch?v=hold"_s, client);
        lookup.playTrailer();
        QTRY_VERIFY_WITH_TIMEOUT(held.processes(), 20000);
        const qint64 child = held.processes()->second;
        // Read once the child runs its program: until then it is the shell's fork, holding the
        // shell's own descriptors, which its start closes. The system names the program a moment
        // before it closes them, and the program's loader then opens its libraries for a moment, so
        // a single look may see either: a descriptor that leaked stays for good, so one look that
        // sees only the three settles it, and a second look could land in the loader's moment.
        QTRY_COMPARE_WITH_TIMEOUT(detailtest::HeldExtractor::program(child), QByteArray("sleep"), 20000);
        const QList<int> standard{0, 1, 2};
        QList<int> seen;
        const QDeadlineTimer patience(tavio::test::kPatienceMs);
        while ((seen = detailtest::HeldExtractor::descriptors(child)) != standard && !patience.hasExpired())
            QTest::qWait(20);
        QCOMPARE(seen, standard);
        QVERIFY(lookup.cancel());
        QTRY_VERIFY_WITH_TIMEOUT(detailtest::HeldExtractor::ended(child), 10000);
    }

    // Calling a lookup off stops its extractor and hides the overlay at once; an answer that comes
    // anyway (it was on its way) plays nothing and shows no error.
    void answerAfterCancelIsDropped_data() {
        QTest::addColumn<bool>("stream"); // else an error
        QTest::newRow("a stream") << true;
        QTest::newRow("an error") << false;
    }
    void answerAfterCancelIsDropped() {
        QFETCH(bool, stream);
        LateExtractor extractor;
        TrailerLookup lookup(u"watch?v=late"_s, extractor);
        QSignalSpy lookingUp(&lookup, &TrailerLookup::lookingUpChanged);
        QVERIFY(!lookup.cancel());
        lookup.playTrailer();
        QVERIFY(lookup.lookingUp());
        QVERIFY(overlayLoading());
        QVERIFY(lookup.cancel());
        QCOMPARE(extractor.cancels, 1);
        QVERIFY(!lookup.lookingUp());
        QVERIFY(!overlayLoading());
        QCOMPARE(lookingUp.size(), 2);
        if (stream)
            extractor.answer(platform::YouTubeVideo{u"late"_s, QUrl(kMedia + u"/range/18.mp4"_s)}, std::nullopt);
        else
            extractor.answer(std::nullopt, platform::YouTubeError{platform::YouTubeError::Kind::failed, u"late"_s});
        QVERIFY(lookup.playingTrailer().isEmpty());
        QCOMPARE(lookup.errorMessage(), QString());
        QVERIFY(!overlayLoading());
        QCOMPARE(lookingUp.size(), 2);
    }

    void theKeyIsTheExtractorsSetting() {
        platform::Config::setForTesting(u"secrets/trailerApiKey"_s, u"key-from-settings"_s);
        YtDlpClient client(kScript);
        TrailerLookup lookup(u"watch?v=none"_s, client);
        lookup.playTrailer();
        QCOMPARE(platform::YouTubeClient::apiKey(), u"key-from-settings"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!overlayLoading(), 10000);
        QVERIFY(!lastArguments().join(u' ').contains(u"key-from-settings"_s));
        platform::Config::setForTesting(u"secrets/trailerApiKey"_s, QString());
    }

    // ---- the sample run's stand-in for the video site, with the real yt-dlp ----

    // Any trailer resolves to the sample clip, by the same pick as on the real site, with no
    // network beyond this machine.
    void realExtractorResolvesTheSampleSiteToTheClip() {
        QTemporaryDir media;
        QFile clip(media.filePath(u"sample.mp4"_s));
        QVERIFY(clip.open(QIODevice::WriteOnly));
        clip.write(QByteArray(4096, '\0'));
        clip.close();
        fakes::FakeService mediaHost;
        fakes::FakeService site;
        QVERIFY(mediaHost.listen());
        QVERIFY(site.listen());
        const fakes::SampleOptions options{
            media.path(), {{u"media"_s, mediaHost.baseUrl()}, {u"youtube"_s, site.baseUrl()}}, {}};
        fakes::setupMediaService(mediaHost, options);
        fakes::setupVideoSiteService(site, options);
        platform::Config::setForTesting(u"services/youtube"_s, site.baseUrl().toString());

        YtDlpClient client(u"yt-dlp"_s, std::chrono::milliseconds(90000));
        const Answer answer = ask(client, u"the-keeper-of-gull-rock"_s, 100000);
        QVERIFY2(!answer.error, qPrintable(answer.error ? answer.error->description() : QString()));
        QVERIFY(answer.video);
        QCOMPARE(answer.video->streamURL.value_or(QUrl()), mediaHost.url(u"/range/sample.mp4"_s));
        QCOMPARE(site.requests(QByteArrayLiteral("/watch")).value(0).query(),
                 QByteArrayLiteral("v=the-keeper-of-gull-rock"));
    }
};

QTEST_GUILESS_MAIN(TestTrailer)
#include "tst_trailer.moc"
