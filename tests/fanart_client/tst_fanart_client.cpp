// The Fanart client over real HTTP against the fake Fanart service: what every answer turns into,
// how requests are written, the missing key, where and how many completions run, and images.

#include "tests/fakes/FakeFanart.h"
#include "tests/fakes/FakeService.h"

#include "fanart_client/FanartClient.h"

#include "platform/Config.h"
#include "platform/HttpEncoding.h"

#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cmath>
#include <limits>

using namespace FanArtKit;
using fakes::FakeFanart;
using fakes::Reply;

namespace {

// JSON written with single quotes, which keeps the tables readable.
QByteArray j(const char *json) {
    // Example: j("{'a': 1}") gives {"a": 1}. Every single quote becomes a double quote, including
    // any inside a value.
    return QByteArray(json).replace('\'', '"');
}

// The key that init() gives the client before each test, and the key the request targets are
// checked against.
constexpr char kKey[] = "0123456789abcdef0123456789abcdef";

// What one operation reported: how often, the reason ("" for a success), the thread.
struct Report {
    // Guards every field, since completions run on the client's threads while the test reads on
    // the main thread.
    QMutex mutex;
    int calls = 0;
    QString reason;
    QThread *thread = nullptr;

    // Called from each completion. calls counts every call, so a second completion shows, while
    // reason and thread keep only the latest.
    void add(const QString &text) {
        QMutexLocker lock(&mutex);
        ++calls;
        reason = text;
        thread = QThread::currentThread();
    }
    int count() {
        QMutexLocker lock(&mutex);
        return calls;
    }
};

// The threads completions ran on, by name: a thread pool names its threads after itself.
struct ThreadNames {
    static inline const QString kMain = QStringLiteral("the main thread");
    QMutex mutex;
    QSet<QString> seen;

    void note() {
        // The main thread is told apart by identity and recorded as kMain, whatever its objectName
        // is.
        QThread *thread = QThread::currentThread();
        QMutexLocker lock(&mutex);
        seen.insert(thread == QCoreApplication::instance()->thread() ? kMain : thread->objectName());
    }
    QSet<QString> names() {
        QMutexLocker lock(&mutex);
        return seen;
    }
};

template <class T> FanartClient::CompletionHandler<T> into(const std::shared_ptr<Report> &report) {
    // The handler shares the report, so the report stays alive when a completion runs after the
    // caller has moved on. Only the reason is kept; the value is dropped.
    return [report](FanartResult<T> result) { report->add(result.reason()); };
}

// Every JSON operation, with the identifiers of the fake's known, unknown and "not JSON" titles.
struct Operation {
    QString name;
    QByteArray path; // of the known title, or of the list
    // For the list operations these three stay empty. answers() uses that to tell such operations
    // apart, and the identifier is then ignored.
    QString known, unknown, notJson;
    std::function<void(const QString &identifier, const std::shared_ptr<Report> &)> call;
};

QList<Operation> operations() {
    // Every operation goes through the one shared client, whose key and host are set in init().
    FanartClient &client = FanartClient::shared();
    const QString number = QString::fromLatin1(FakeFanart::kUnknownNumber);
    const QString notJsonNumber = QString::fromLatin1(FakeFanart::kNotJsonNumber);
    const QString music = QString::fromLatin1(FakeFanart::kUnknownMusic);
    const QString notJsonMusic = QString::fromLatin1(FakeFanart::kNotJsonMusic);
    // The list operations take no identifier and always ask for items since 0.
    const auto latest = [](QString name, QByteArray path, auto call) {
        return Operation{std::move(name), std::move(path), {}, {}, {}, call};
    };
    // The tmdb and imdb movie rows reach their title by two kinds of identifier. The unknown and
    // not-JSON identifiers are numbers for movies and shows, and music identifiers for the music
    // lookups.
    return {
        {"movie(tmdb:)", "/v3/movies/4242", FakeFanart::kMovieTmdb, number, notJsonNumber,
         [&client](const QString &id, const auto &r) { client.movie(id.toLongLong(), into<FanArtMovie>(r)); }},
        {"movie(imdb:)", "/v3/movies/tt0004242", FakeFanart::kMovieImdb, number, notJsonNumber,
         [&client](const QString &id, const auto &r) { client.movie(id, into<FanArtMovie>(r)); }},
        latest(
            "latestMovies", "/v3/movies/latest",
            [&client](const QString &, const auto &r) { client.latestMovies(0, into<QList<FanArtLatestMovie>>(r)); }),
        {"show", "/v3/tv/424242", FakeFanart::kShow, number, notJsonNumber,
         [&client](const QString &id, const auto &r) { client.show(id.toLongLong(), into<FanArtTVShow>(r)); }},
        latest(
            "latestShows", "/v3/tv/latest",
            [&client](const QString &, const auto &r) { client.latestShows(0, into<QList<FanArtLatestTVShow>>(r)); }),
        {"musicArtist", QByteArray("/v3/music/") + FakeFanart::kArtist, FakeFanart::kArtist, music, notJsonMusic,
         [&client](const QString &id, const auto &r) {
             client.musicArtist(id, into<std::shared_ptr<const MusicArtistArt>>(r));
         }},
        {"musicLabel", QByteArray("/v3/music/labels/") + FakeFanart::kLabel, FakeFanart::kLabel, music, notJsonMusic,
         [&client](const QString &id, const auto &r) {
             client.musicLabel(id, into<std::shared_ptr<const MusicLabelArt>>(r));
         }},
        {"musicAlbum", QByteArray("/v3/music/albums/") + FakeFanart::kAlbum, FakeFanart::kAlbum, music, notJsonMusic,
         [&client](const QString &id, const auto &r) {
             client.musicAlbum(id, into<std::shared_ptr<const MusicAlbumArt>>(r));
         }},
        latest(
            "latestArtists", "/v3/music/latest",
            [&client](const QString &, const auto &r) { client.latestArtists(0, into<QList<FanArtLatestTVShow>>(r)); }),
    };
}

Operation operation(const QString &name) {
    // operations() is built fresh on each call, and the match is returned as a copy. An unknown
    // name ends the run through qFatal.
    for (Operation &op : operations()) {
        if (op.name == name)
            return op;
    }
    qFatal("no such operation");
}

} // namespace

class TestFanartClient : public QObject {
    Q_OBJECT

    fakes::FakeService m_service;
    // The service listens once for the whole run, on one port. Only the Fanart fake on top of it
    // is replaced before each test.
    std::unique_ptr<FakeFanart> m_fanart;

    // Runs one operation and waits for its single completion.
    std::shared_ptr<Report> run(const Operation &op, const QString &identifier) {
        auto report = std::make_shared<Report>();
        op.call(identifier, report);
        // Waits up to ten seconds for the first completion. The report is returned either way, so
        // a missing completion fails the caller's checks instead of stopping here.
        if (!QTest::qWaitFor([&] { return report->count() > 0; }, 10000))
            qWarning("no completion");
        return report;
    }

    // A later download through the same client has completed on the client's queue. Answers read on
    // its connection before it were handed to the queue before it; one on another connection may
    // still come (see RoundTrip.h), so this only backs a check that nothing more came.
    bool settled() {
        auto done = std::make_shared<std::atomic<bool>>(false);
        // Any answer, success or failure, sets the flag; only the fact of completion matters.
        FanartClient::shared().downloadImage(m_service.url(QStringLiteral("/settled")),
                                             [done](const std::optional<QByteArray> &) { *done = true; });
        return QTest::qWaitFor([done] { return done->load(); }, 20000);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.listen()); }

    void init() {
        m_fanart = std::make_unique<FakeFanart>(m_service); // fresh routes
        // The client's host comes from the "services/fanart" setting, which is pointed here at the
        // fake.
        platform::Config::setForTesting(QStringLiteral("services/fanart"), m_service.baseUrl().toString());
        FanartClient::shared().setApiKey(QString::fromLatin1(kKey));
        // Drops armed by an earlier test and not used up are cancelled, and the log is emptied, so
        // each test counts its own requests from zero.
        m_service.dropRequests(0);
        m_service.clearRequests();
    }

    // Puts back the configuration the tests overrode.
    void cleanupTestCase() { platform::Config::resetForTesting(); }

    void answers_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("reason"); // empty: success

        struct Texts {
            // The reasons differ by operation. Some report one text for every failure, while the
            // movie lookups report "Parse Error" for a body they cannot decode.
            const char *op, *noData, *undecodable;
        };
        const Texts texts[] = {
            {"movie(tmdb:)", "No data found", "Parse Error"},
            {"movie(imdb:)", "No data found", "Parse Error"},
            {"latestMovies", "No data", "No data"},
            {"show", "No data", "No data"},
            {"latestShows", "No data available", "No data available"},
            {"musicArtist", "No data available", "No data available"},
            {"musicLabel", "No data available", "No data available"},
            {"musicAlbum", "No data available", "No data available"},
            {"latestArtists", "No data available", "No data available"},
        };
        // Eight answers for each of the nine operations, 72 rows, named like "show 404".
        for (const Texts &t : texts) {
            const auto row = [&](const char *answer, const char *reason) {
                QTest::addRow("%s %s", t.op, answer) << t.op << answer << reason;
            };
            row("200", "");
            row("200 not JSON", t.undecodable);
            row("401", "Unauthorized");
            row("404", t.noData); // never "No record found"
            row("400", t.noData);
            row("500", t.noData);
            row("204", t.noData);
            // "no connection" drops the request, and the reason must be the same as for an error
            // status.
            row("no connection", t.noData);
        }
    }
    void answers() {
        QFETCH(QString, op);
        QFETCH(QString, answer);
        QFETCH(QString, reason);
        const Operation operation = ::operation(op);
        // List operations have no known identifier, so their unknown and not-JSON answers are
        // scripted on the list path instead.
        const bool latest = operation.known.isEmpty();
        QString identifier = operation.known;
        if (answer == QLatin1String("200 not JSON")) {
            identifier = operation.notJson;
            if (latest)
                m_service.route("GET", operation.path, Reply::withBody(FakeFanart::kNotJsonBody, "text/html"));
        } else if (answer == QLatin1String("401")) {
            // The fake then expects a key the client does not have, and answers 401.
            m_fanart->requireApiKey(QStringLiteral("another key"));
        } else if (answer == QLatin1String("404")) {
            identifier = operation.unknown;
            if (latest)
                m_service.route("GET", operation.path,
                                Reply::withBody(FakeFanart::kNotFoundBody, "application/json", 404));
        } else if (answer == QLatin1String("no connection")) {
            // The only request is dropped, with no reply at all.
            m_service.dropRequests(1);
        } else if (answer != QLatin1String("200")) {
            // Any other status is scripted on the operation's path, with an empty JSON object as
            // the body.
            m_service.route("GET", operation.path, Reply::withBody("{}", "application/json", answer.toInt()));
        }

        const auto report = run(operation, identifier);
        QCOMPARE(report->reason, reason);
        // Exactly one request is made: no failure is retried.
        QCOMPARE(m_service.requestCount(), 1);
        // After a later download has completed on the same queue, the count is still one, so the
        // operation completed only once.
        QVERIFY(settled());
        QCOMPARE(report->count(), 1);
    }

    // Bodies of status 200 that are JSON of the wrong shape.
    void shapes_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason");
        QTest::newRow("movie as an array") << "movie(tmdb:)" << QByteArray("[]") << "Parse Error";
        QTest::newRow("movie with a number for text") << "movie(tmdb:)" << j("{'tmdbID': 4242}") << "Parse Error";
        QTest::newRow("movie empty body") << "movie(tmdb:)" << QByteArray() << "Parse Error";
        // An empty object decodes to a movie with no fields, which counts as success. An array, or
        // a number where text belongs, is a parse error.
        QTest::newRow("empty movie object") << "movie(imdb:)" << QByteArray("{}") << "";
        QTest::newRow("latest movies as an object") << "latestMovies" << QByteArray("{}") << "No data";
        QTest::newRow("latest movies empty") << "latestMovies" << QByteArray("[]") << "";
        QTest::newRow("show as an array") << "show" << QByteArray("[{}]") << "No data";
        QTest::newRow("music as an array") << "musicArtist" << QByteArray("[{}]") << "No data available";
        QTest::newRow("music as a bare string") << "musicLabel" << j("'text'") << "No data available";
        QTest::newRow("music empty object") << "musicAlbum" << QByteArray("{}") << "";
        QTest::newRow("music with unusable members")
            << "musicArtist" << j("{'name': 1, 'albums': [], 'musiclogo': {}}") << "";
        QTest::newRow("latest artists with a bad entry") << "latestArtists" << j("[{'id': 1}]") << "No data available";
    }
    void shapes() {
        QFETCH(QString, op);
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        const Operation operation = ::operation(op);
        // The known title's route is replaced by the scripted body with status 200.
        m_service.route("GET", operation.path, Reply::withBody(body));
        QCOMPARE(run(operation, operation.known)->reason, reason);
    }

    void decodesTheServiceAnswers() {
        FanartClient &client = FanartClient::shared();
        std::optional<FanArtMovie> movie;
        std::optional<FanArtTVShow> show;
        std::shared_ptr<const MusicArtistArt> artist;
        std::shared_ptr<const MusicLabelArt> label;
        std::optional<QList<FanArtLatestTVShow>> latestArtists;
        QMutex mutex;
        std::atomic<int> done = 0;
        // keep(target) returns a generic handler that copies the result into target when there is
        // one, then counts the completion. target is held by reference, so these locals must
        // outlive the wait below.
        const auto keep = [&](auto &target) {
            return [&](auto result) {
                QMutexLocker lock(&mutex);
                if (result.result())
                    target = *result.result();
                ++done;
            };
        };
        client.movie(qint64(4242), keep(movie));
        client.show(424242, keep(show));
        client.musicArtist(QString::fromLatin1(FakeFanart::kArtist), keep(artist));
        client.musicLabel(QString::fromLatin1(FakeFanart::kLabel), keep(label));
        client.latestArtists(1700000000, keep(latestArtists));
        // Waits for all five completions, each of which counts even without a value. The values
        // are read afterwards under the same mutex.
        QTRY_COMPARE_WITH_TIMEOUT(done.load(), 5, 10000);

        QMutexLocker lock(&mutex);
        QVERIFY(movie);
        QCOMPARE(movie->name(), std::optional<QString>(QStringLiteral("The Quiet Harbour")));
        QCOMPARE(movie->hdmovielogo()->size(), 2);
        QCOMPARE(movie->hdmovielogo()->at(1).lang(), std::optional<QString>(QStringLiteral("cs")));
        QCOMPARE(movie->moviedisc()->first().discType(), std::optional<QString>(QStringLiteral("bluray")));
        // An empty list in the answer stays an empty list, while an absent key gives no list at
        // all.
        QVERIFY(movie->moviethumb() && movie->moviethumb()->isEmpty());
        QVERIFY(!movie->movieart());
        QVERIFY(show);
        QCOMPARE(show->seasonposter()->size(), 3);
        QCOMPARE(show->seasonposter()->at(2).season(), std::optional<QString>(QStringLiteral("all")));
        QVERIFY(artist);
        QCOMPARE(artist->musicID(), std::optional<QString>(QString::fromLatin1(FakeFanart::kArtist)));
        QVERIFY(!artist->thumbnails());
        QCOMPARE(artist->logos()->first()->likes(), std::optional<qint64>(2));
        QVERIFY(!artist->logosHD()->first()->imageID()); // a JSON number, not digits as text
        QCOMPARE(artist->albums()->size(), 2);
        QCOMPARE(artist->albums()->at(0)->albumID(),
                 std::optional<QString>(QStringLiteral("4a7c1e2b-0000-4000-8000-00000000b001")));
        QCOMPARE(artist->albums()->at(0)->artCD()->first()->discNumber(), std::optional<qint64>(1));
        const QUrl background = *artist->backgrounds()->first()->url();
        // Image addresses from the fake's answers keep their loopback host after decoding.
        QCOMPARE(background.host(), QStringLiteral("127.0.0.1"));
        QVERIFY(label);
        QCOMPARE(label->labels()->size(), 2);
        // A label colour the client can read becomes a QColor; the second label has none.
        QCOMPARE(label->labels()->at(0)->color(), std::optional(QColor(Qt::white)));
        QVERIFY(!label->labels()->at(1)->color());
        QVERIFY(latestArtists);
        QCOMPARE(latestArtists->size(), 1);
        QCOMPARE(latestArtists->first().totalImages(), std::optional<QString>(QStringLiteral("7")));
    }

    // The exact request target on the wire: path, escaped identifier, key and date.
    void requests_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<std::function<void(FanartClient &, std::shared_ptr<Report>)>>("call");
        using Call = std::function<void(FanartClient &, std::shared_ptr<Report>)>;
        const QString key = QString::fromLatin1(kKey);
        // Every target carries the key, escaped, as the first query item.
        const QByteArray q = QByteArray("?api_key=") + kKey;
        QTest::newRow("tmdb id in decimal")
            << "movie" << key << "/v3/movies/550" + q
            << Call([](FanartClient &c, auto r) { c.movie(qint64(550), into<FanArtMovie>(r)); });
        QTest::newRow("imdb id as text") << "movie" << key << "/v3/movies/tt0000001" + q
                                         << Call([](FanartClient &c, auto r) {
                                                c.movie(QStringLiteral("tt0000001"), into<FanArtMovie>(r));
                                            });
        QTest::newRow("identifier in the variant")
            << "movie" << key << "/v3/movies/-7" + q << Call([](FanartClient &c, auto r) {
                   c.movie(FanartClient::MovieIdentifier(qint64(-7)), into<FanArtMovie>(r));
               });
        QTest::newRow("show") << "show" << key << "/v3/tv/81189" + q
                              << Call([](FanartClient &c, auto r) { c.show(81189, into<FanArtTVShow>(r)); });
        QTest::newRow("identifier cannot add a segment or a query")
            << "musicArtist" << key << "/v3/music/a%2Fb%3Fc%3Dd%23e" + q << Call([](FanartClient &c, auto r) {
                   c.musicArtist(QStringLiteral("a/b?c=d#e"), into<std::shared_ptr<const MusicArtistArt>>(r));
               });
        QTest::newRow("identifier cannot climb")
            << "musicLabel" << key << "/v3/music/labels/..%2Flatest" + q << Call([](FanartClient &c, auto r) {
                   c.musicLabel(QStringLiteral("../latest"), into<std::shared_ptr<const MusicLabelArt>>(r));
               });
        QTest::newRow("album") << "musicAlbum" << key << "/v3/music/albums/x%20y" + q
                               << Call([](FanartClient &c, auto r) {
                                      c.musicAlbum(QStringLiteral("x y"),
                                                   into<std::shared_ptr<const MusicAlbumArt>>(r));
                                  });
        // The reserved characters and the space in the key are percent-encoded, so the key cannot
        // add a date parameter of its own.
        QTest::newRow("key is escaped") << "movie" << QStringLiteral("k&date=1 #+")
                                        << QByteArray("/v3/movies/1?api_key=k%26date%3D1%20%23%2B")
                                        << Call([](FanartClient &c, auto r) {
                                               c.movie(qint64(1), into<FanArtMovie>(r));
                                           });
        // An empty key is still sent, as an empty value, unlike a missing key.
        QTest::newRow("empty key is sent empty")
            << "movie" << QString("") << QByteArray("/v3/movies/1?api_key=")
            << Call([](FanartClient &c, auto r) { c.movie(qint64(1), into<FanArtMovie>(r)); });
        // The since value is truncated toward zero: 1234.9 gives 1234, -0.5 gives 0, and -3.7
        // gives -3.
        QTest::newRow("since truncated") << "latestMovies" << key << "/v3/movies/latest" + q + "&date=1234"
                                         << Call([](FanartClient &c, auto r) {
                                                c.latestMovies(1234.9, into<QList<FanArtLatestMovie>>(r));
                                            });
        QTest::newRow("since toward zero")
            << "latestShows" << key << "/v3/tv/latest" + q + "&date=0"
            << Call([](FanartClient &c, auto r) { c.latestShows(-0.5, into<QList<FanArtLatestTVShow>>(r)); });
        QTest::newRow("negative since") << "latestArtists" << key << "/v3/music/latest" + q + "&date=-3"
                                        << Call([](FanartClient &c, auto r) {
                                               c.latestArtists(-3.7, into<QList<FanArtLatestTVShow>>(r));
                                           });
    }
    void requests() {
        QFETCH(QString, key);
        QFETCH(QByteArray, target);
        QFETCH(std::function<void(FanartClient &, std::shared_ptr<Report>)>, call);
        // The row's key replaces the one init() set.
        FanartClient::shared().setApiKey(key);
        auto report = std::make_shared<Report>();
        call(FanartClient::shared(), report);
        QTRY_COMPARE_WITH_TIMEOUT(report->count(), 1, 10000);
        // Exactly one request must be made: a GET with no body, whose target is compared byte for
        // byte.
        QCOMPARE(m_service.requestCount(), 1);
        const fakes::RecordedRequest request = m_service.lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, target);
        QVERIFY(request.body.isEmpty());
    }

    // No key: every JSON operation answers "Empty api_key" on the calling thread before it returns,
    // and sends nothing; images still come.
    void missingKey() {
        // nullopt means no key at all, as opposed to the empty key that one request row sends.
        FanartClient::shared().setApiKey(std::nullopt);
        for (const Operation &op : operations()) {
            auto report = std::make_shared<Report>();
            op.call(op.known, report);
            // Checked right after the call returns, with no wait, so a completion queued elsewhere
            // would fail the count.
            QCOMPARE(report->count(), 1);
            QCOMPARE(report->reason, QStringLiteral("Empty api_key"));
            QCOMPARE(report->thread, QThread::currentThread());
        }
        std::atomic<bool> fetched = false;
        FanartClient::shared().downloadImage(m_service.url(QString::fromLatin1(FakeFanart::kImage)),
                                             [&](std::optional<QByteArray> bytes) { fetched = bytes.has_value(); });
        QTRY_VERIFY_WITH_TIMEOUT(fetched.load(), 10000);
        // The one request recorded is the image download, so none of the nine lookups sent
        // anything.
        QCOMPARE(m_service.requestCount(), 1);
    }

    void unusableSinceSendsNothing_data() {
        QTest::addColumn<double>("since");
        // NaN, infinity and 1e19 cannot become a date. 1e19 lies beyond the largest 64-bit signed
        // integer, about 9.22e18.
        QTest::newRow("NaN") << std::nan("");
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("past 64 bits") << 1e19;
    }
    void unusableSinceSendsNothing() {
        QFETCH(double, since);
        auto report = std::make_shared<Report>();
        FanartClient::shared().latestMovies(since, into<QList<FanArtLatestMovie>>(report));
        // Unlike the missing key, this failure is reported on the client's queue, not on the
        // calling thread, and nothing goes out.
        QTRY_COMPARE_WITH_TIMEOUT(report->count(), 1, 10000);
        QCOMPARE(report->reason, QStringLiteral("No data"));
        QVERIFY(report->thread != QThread::currentThread());
        QCOMPARE(m_service.requestCount(), 0);
    }

    // The key rides in the query, so a request is only made for an https host or this machine.
    void keyGoesOnlyOverHttpsOrToThisMachine_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("made");
        QTest::newRow("https") << "https://fanart.example" << true;
        QTest::newRow("plain http to this machine") << "http://127.0.0.1:9" << true;
        QTest::newRow("plain http elsewhere") << "http://fanart.example" << false;
    }
    void keyGoesOnlyOverHttpsOrToThisMachine() {
        QFETCH(QString, host);
        QFETCH(bool, made);
        platform::Config::setForTesting(QStringLiteral("services/fanart"), host);
        // Each request is only built, never sent: one title lookup and one list lookup, and both
        // must follow the same rule.
        for (const FanartRequest &request :
             {FanartRequest::title(FanartRequest::Case::movie, QStringLiteral("1"), QString::fromLatin1(kKey)),
              FanartRequest::latest(FanartRequest::Case::latestShows, 0, QString::fromLatin1(kKey))}) {
            const auto built = platform::makeRequest(request);
            QCOMPARE(built.ok(), made);
            // A refusal names the setting to change.
            if (!made)
                QVERIFY(built.error().description().contains(QStringLiteral("services/fanart")));
        }
    }

    void noConfiguredHostSendsNothing() {
        platform::Config::setForTesting(QStringLiteral("services/fanart"), QString());
        // An empty host setting ends in the operation's no-data reason, with no request made.
        const auto report = run(operation(QStringLiteral("show")), QString::fromLatin1(FakeFanart::kShow));
        QCOMPARE(report->reason, QStringLiteral("No data"));
        QCOMPARE(m_service.requestCount(), 0);
    }

    // Completions run on the client's own queue, never on the main thread, at most ten at the same
    // time. Twelve completions that hold their threads until released take the ten; the queue starts
    // waiting work in the order it came, so a thirteenth, queued behind the twelve, starts only once
    // three of them have returned: two for the two still waiting, one for itself. A wider queue
    // starts it after fewer.
    void completionsRunOnTheClientsOwnQueue() {
        constexpr int holding = 12;
        constexpr int threads = 10;
        struct Queue {
            QSemaphore release;
            std::atomic<int> started = 0;
            std::atomic<int> returned = 0;
            std::atomic<bool> lastStarted = false;
            ThreadNames threads;
        };
        const auto queue = std::make_shared<Queue>();
        // Whatever happens below, nothing is left holding a thread of the client's queue.
        const auto releaseAll = qScopeGuard([queue] { queue->release.release(holding); });
        // A time that is no number sends nothing: its completion is queued at once, in call order.
        const auto enqueue = [queue](bool last) {
            // Held completions count themselves started, wait for a permit, then count themselves
            // returned. The last one only marks that it started.
            FanartClient::shared().latestMovies(std::nan(""), [queue, last](auto) {
                queue->threads.note();
                if (last) {
                    queue->lastStarted = true;
                    return;
                }
                ++queue->started;
                queue->release.acquire();
                ++queue->returned;
            });
        };
        for (int i = 0; i < holding; ++i)
            enqueue(false);
        enqueue(true);
        // Ten of the twelve held completions must start, which takes all of the queue's threads.
        QTRY_COMPARE_WITH_TIMEOUT(queue->started.load(), threads, 20000);

        // One release frees one thread, which starts the next waiting completion.
        int releases = 0;
        // The loop stops once the last completion starts. With twelve held on ten threads, that
        // happens after the third release, matching 12 + 1 - 10.
        while (!queue->lastStarted && releases < holding) {
            const int before = queue->started;
            queue->release.release();
            ++releases;
            // Waits until either another held completion starts or the last one does.
            QTRY_VERIFY_WITH_TIMEOUT(queue->started > before || queue->lastStarted, 20000);
        }
        QCOMPARE(releases, holding + 1 - threads);
        // More permits are released than are still needed, so every held completion returns.
        queue->release.release(holding);
        QTRY_COMPARE_WITH_TIMEOUT(queue->returned.load(), holding, 20000);
        const QSet<QString> queueThreads = queue->threads.names();
        // All completions ran on threads sharing one pool name, and none ran on the main thread.
        QCOMPARE(queueThreads.size(), 1);
        QVERIFY(!queueThreads.contains(ThreadNames::kMain));

        // Answers read from the network are completed on the same queue.
        constexpr int requests = 12;
        struct Answers {
            std::atomic<int> done = 0;
            std::atomic<int> successes = 0;
            ThreadNames threads;
        };
        const auto answers = std::make_shared<Answers>();
        for (int i = 0; i < requests; ++i) {
            // Twelve lookups of the known movie, each answered by the fake over the network.
            FanartClient::shared().movie(qint64(4242), [answers](FanartResult<FanArtMovie> result) {
                answers->threads.note();
                answers->successes += result.isSuccess() ? 1 : 0;
                ++answers->done;
            });
        }
        QTRY_COMPARE_WITH_TIMEOUT(answers->done.load(), requests, 20000);
        QCOMPARE(answers->successes.load(), requests);
        // The network completions must run on the same named pool as the queued ones.
        QCOMPARE(answers->threads.names(), queueThreads);
    }

    void downloadImage_data() {
        QTest::addColumn<QString>("address"); // a path on the fake, or a complete address
        QTest::addColumn<bool>("drop");
        QTest::addColumn<std::optional<QByteArray>>("bytes");
        QTest::newRow("image") << FakeFanart::kImage << false << std::optional(FakeFanart::image());
        // An empty body is a success with empty bytes. A 404, a dropped request and a non-HTTP
        // address all give no bytes instead.
        QTest::newRow("empty body is empty bytes") << FakeFanart::kEmptyImage << false << std::optional(QByteArray());
        QTest::newRow("404") << "/fanart/missing.png" << false << std::optional<QByteArray>();
        QTest::newRow("no connection") << FakeFanart::kImage << true << std::optional<QByteArray>();
        QTest::newRow("not http") << "file:///etc/hostname" << false << std::optional<QByteArray>();
    }
    void downloadImage() {
        QFETCH(QString, address);
        QFETCH(bool, drop);
        QFETCH(std::optional<QByteArray>, bytes);
        m_service.dropRequests(drop ? 1 : 0);
        // Paths are resolved on the fake; anything else, such as the file address, is used as
        // given.
        const QUrl url = address.startsWith(u'/') ? m_service.url(address) : QUrl(address);
        QMutex mutex;
        int calls = 0;
        std::optional<QByteArray> received;
        QThread *thread = nullptr;
        // The handler captures these locals by reference. The test waits below until the handler
        // has been called and the queue has settled.
        FanartClient::shared().downloadImage(url, [&](std::optional<QByteArray> data) {
            QMutexLocker lock(&mutex);
            ++calls;
            received = std::move(data);
            thread = QThread::currentThread();
        });
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QMutexLocker lock(&mutex);
                return calls > 0;
            }(),
            10000);
        // Waiting for a later download makes any second call visible before calls is checked.
        QVERIFY(settled());
        QMutexLocker lock(&mutex);
        QCOMPARE(calls, 1);
        QCOMPARE(received, bytes);
        // The handler must have run off the main thread.
        QVERIFY(thread != QThread::currentThread());
    }
};

// Runs the tests with a QCoreApplication. The moc include is needed because the class is declared
// with Q_OBJECT in this file.
QTEST_GUILESS_MAIN(TestFanartClient)
#include "tst_fanart_client.moc"
