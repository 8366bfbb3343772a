// The catalogue service against the fake catalogue: which filter each operation sends, how pages turn
// into items (refused seasons and episodes dropped, order kept) and on which thread results arrive.
#include "CatalogueTestEnv.h"

#include "MirelKit/CommonErrors.h"
#include "MirelKit/Vx2Service.h"

#include "platform/HttpError.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <functional>

using namespace MirelKit;
using namespace catalogue_test;
using fakes::FakeCatalogue;

// Registers the enum types so they can serve as QTest data columns.
Q_DECLARE_METATYPE(VxCategoryItem)
Q_DECLARE_METATYPE(VxFilterType)

namespace {

// Where one operation delivered, and whether it ended well.
struct Delivery {
    // Set when the recorder reports its end; the failing rows below expect it too, so it also
    // covers ending with an error.
    bool completed = false;
    bool failed = false;
    // The completion's thread is appended last, after the value threads.
    QList<QThread *> threads; // of every value and of the completion
};
using Operation = std::function<Delivery(const Vx2Service &)>;

// Runs a publisher to its end through record() and collects how it ended and on which threads. A
// null completion thread is kept and would fail QVERIFY(thread) in deliveryThread.
template <class T> Delivery deliveryOf(const platform::Publisher<T> &publisher) {
    const auto recorder = record(publisher);
    Delivery delivery;
    delivery.completed = recorder->completed();
    delivery.failed = recorder->error().has_value();
    delivery.threads = recorder->valueThreads();
    delivery.threads.append(recorder->completionThread());
    return delivery;
}

// The query as "key=value" texts, keys sorted, without the token.
QStringList queryOf(const fakes::RecordedRequest &request) {
    // Items keep the order in which they arrive and are not sorted. Expected lists must follow the
    // request's own order, including repeated keys such as two "value=" items.
    QStringList items;
    for (const auto &[key, value] : request.queryItems()) {
        if (key != QLatin1String("access_token"))
            items.append(key + QLatin1Char('=') + value);
    }
    return items;
}

// Works for any item type with an id() method; the ids keep the list's order.
template <class Item> QStringList idsOf(const QList<Item> &items) {
    QStringList ids;
    for (const Item &item : items)
        ids.append(item.id());
    return ids;
}

} // namespace

// Declared after the anonymous namespace because Operation is defined inside it.
Q_DECLARE_METATYPE(Operation)

class TestVx2Service : public QObject {
    Q_OBJECT

    CatalogueTestEnv m_env;
    // The Operation lambdas take it as const, so the operations tested there are const methods.
    Vx2Service m_service;

private slots:
    void initTestCase() { QVERIFY(m_env.start()); }
    void init() { m_env.reset(); }
    void cleanupTestCase() { CatalogueTestEnv::finish(); }

    // Each row gives a category, type, page, optional limit, expected path and decoded query
    // items. A limit of 0 stands for no limit and produces no "limit=" item.
    void categoryFilters_data() {
        QTest::addColumn<VxCategoryItem>("category");
        QTest::addColumn<VxFilterType>("type");
        QTest::addColumn<qint64>("page");
        QTest::addColumn<qint64>("limit"); // 0: none
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QStringList>("query");

        // An empty "value=" item is sent even though categories carry no search text.
        QTest::newRow("popular") << VxCategoryItem::popular << VxFilterType::movie << qint64(1) << qint64(0)
                                 << QByteArray("/api/media/filter/all")
                                 << QStringList{"order=desc", "page=1", "sort=popularity", "type=movie", "value="};
        QTest::newRow("trending, limit 20")
            << VxCategoryItem::trending << VxFilterType::tvshow << qint64(2) << qint64(20)
            << QByteArray("/api/media/filter/all")
            << QStringList{"limit=20", "order=desc", "page=2", "sort=trending", "type=tvshow", "value="};
        // Most watched adds a seven-day window and two language items; the "all" type decodes to
        // "*".
        QTest::newRow("mostWatched") << VxCategoryItem::mostWatched << VxFilterType::all << qint64(1) << qint64(20)
                                     << QByteArray("/api/media/filter/all")
                                     << QStringList{"days=7", "lang=cs",        "lang=sk", "limit=20", "order=desc",
                                                    "page=1", "sort=playCount", "type=*",  "value="};
        // News and dubbed use their own endpoints with longer day windows, and dubbed also sorts
        // by the language's date added.
        QTest::newRow("news") << VxCategoryItem::news << VxFilterType::movie << qint64(1) << qint64(0)
                              << QByteArray("/api/media/filter/news")
                              << QStringList{"days=365",       "order=desc", "page=1",
                                             "sort=dateAdded", "type=movie", "value="};
        QTest::newRow("dubbed") << VxCategoryItem::dubbed << VxFilterType::movie << qint64(1) << qint64(0)
                                << QByteArray("/api/media/filter/newsDubbed")
                                << QStringList{"days=730",           "lang=cs",    "lang=sk", "order=desc", "page=1",
                                               "sort=langDateAdded", "type=movie", "value="};
        QTest::newRow("lastAdded") << VxCategoryItem::lastAdded << VxFilterType::tvshow << qint64(3) << qint64(0)
                                   << QByteArray("/api/media/filter/all")
                                   << QStringList{"order=desc", "page=3", "sort=dateAdded", "type=tvshow", "value="};
    }
    void categoryFilters() {
        QFETCH(VxCategoryItem, category);
        QFETCH(VxFilterType, type);
        QFETCH(qint64, page);
        QFETCH(qint64, limit);
        QFETCH(QByteArray, path);
        QFETCH(QStringList, query);

        const auto recorder =
            record(m_service.getShows(type, category, page, limit ? std::optional(limit) : std::nullopt));
        QVERIFY(recorder->finished());
        QCOMPARE(m_env.service.requestCount(), 1);
        const fakes::RecordedRequest request = m_env.service.lastRequest();
        QCOMPARE(request.path(), path);
        QCOMPARE(queryOf(request), query);
        // One show per record of the page, in its order.
        const QList<VxShow> shows = recorder->values().value(0);
        // The fake returns one record per requested item: 20 for a limit of 20, or kDefaultLimit
        // when no limit was sent.
        QCOMPARE(shows.size(), limit ? limit : FakeCatalogue::kDefaultLimit);
        QVERIFY(!shows.first().title().isEmpty());
        const auto mediaType = type == VxFilterType::movie ? VxMediaType::movie : VxMediaType::tvshow;
        // For the "all" type the page mixes movies and shows, so the type check is skipped.
        if (type != VxFilterType::all)
            QVERIFY(
                std::all_of(shows.begin(), shows.end(), [&](const VxShow &s) { return s.mediaType() == mediaType; }));
    }

    // The genre category needs a genre that getShows cannot be given, so it fails with a Vx2Error,
    // off the main thread, before any request is made.
    void genreCategoryFailsWithoutRequest() {
        const auto recorder = record(m_service.getShows(VxFilterType::movie, VxCategoryItem::genre, 1, 20));
        QVERIFY(recorder->error());
        const auto *error = recorder->error()->as<Vx2Service::Vx2Error>();
        QVERIFY(error);
        QCOMPARE(error->kind, Vx2Service::Vx2Error::Kind::genreShowFilterNotSpecified);
        QVERIFY(recorder->completionThread() != QCoreApplication::instance()->thread());
        QCOMPARE(m_env.requestsWhenSettled(), 0);
    }

    // The lists the viewer pages through arrive on the global pool; the rest where the client
    // delivers, which is the main thread.
    void deliveryThread_data() {
        // Each row gives an operation, whether its deliveries must come off the main thread, and
        // how many requests the fake should drop first.
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<bool>("onPool");
        QTest::addColumn<int>("drops");
        // Wraps each generic lambda in an Operation so it can be streamed into the row.
        const auto op = [](auto f) { return Operation(f); };
        QTest::newRow("getShows") << op([](const Vx2Service &s) {
            return deliveryOf(s.getShows(VxFilterType::movie, VxCategoryItem::popular, 1, 10));
        }) << true << 0;
        // With two requests dropped, the same call must fail yet still end on the pool.
        QTest::newRow("getShows failing") << op([](const Vx2Service &s) {
            return deliveryOf(s.getShows(VxFilterType::movie, VxCategoryItem::popular, 1, 10));
        }) << true << 2;
        QTest::newRow("search") << op([](const Vx2Service &s) {
            return deliveryOf(s.search(VxFilterModel::allFillter(QStringLiteral("Kolja"), 12, 1)));
        }) << true << 0;
        QTest::newRow("getCastShows") << op([](const Vx2Service &s) {
            return deliveryOf(s.getCastShows(QStringLiteral("Jiří Lábus"), 1));
        }) << true << 0;
        QTest::newRow("getMedia") << op([](const Vx2Service &s) {
            return deliveryOf(s.getMedia({FakeCatalogue::kKolja}, VxFilterType::movie, 1, std::nullopt));
        }) << true << 0;
        QTest::newRow("getMedia failing") << op([](const Vx2Service &s) {
            return deliveryOf(s.getMedia({FakeCatalogue::kKolja}, VxFilterType::movie, 1, std::nullopt));
        }) << true << 2;
        QTest::newRow("getSeries") << op([](const Vx2Service &s) {
            return deliveryOf(s.getSeries(FakeCatalogue::kArabela, 1));
        }) << false << 0;
        QTest::newRow("getEpisodes") << op([](const Vx2Service &s) {
            return deliveryOf(s.getEpisodes(FakeCatalogue::kArabelaSeason1));
        }) << false << 0;
        QTest::newRow("getStreams") << op([](const Vx2Service &s) {
            return deliveryOf(s.getStreams(FakeCatalogue::kKolja));
        }) << false << 0;
        QTest::newRow("getCSFDShows") << op([](const Vx2Service &s) {
            return deliveryOf(s.getCSFDShows({QStringLiteral("4851")}, VxFilterType::movie, 1, std::nullopt));
        }) << false << 0;
        QTest::newRow("genre") << op([](const Vx2Service &s) {
            return deliveryOf(s.genre(VxGenere::COMEDY, VxFilterType::all, 1));
        }) << false << 0;
        QTest::newRow("azSearch") << op([](const Vx2Service &s) {
            return deliveryOf(s.azSearch(VxFilterModel::azInit(VxFilterType::all, QStringLiteral("A"), 1, {})));
        }) << false << 0;
    }
    void deliveryThread() {
        QFETCH(Operation, operation);
        QFETCH(bool, onPool);
        QFETCH(int, drops);
        // Must be set before the operation runs, because the operation sends its request
        // immediately.
        m_env.service.dropRequests(drops);
        const Delivery delivery = operation(m_service);
        QVERIFY(delivery.completed);
        QCOMPARE(delivery.failed, drops > 0);
        QThread *main = QCoreApplication::instance()->thread();
        // Every value and the completion must be on the expected side of the main thread: all off
        // it for pool rows, all on it for the rest.
        for (QThread *thread : delivery.threads) {
            QVERIFY(thread);
            QCOMPARE(thread != main, onPool);
        }
    }

    // Four season records, the second without a season number: three seasons in the page's order.
    void seasonsDropRefusedRecordsKeepingOrder() {
        // Seasons are fetched in ascending episode order with type=season and the show id as
        // value.
        const auto recorder = record(m_service.getSeries(FakeCatalogue::kArabela, 2));
        QVERIFY(recorder->finished());
        QCOMPARE(queryOf(m_env.service.lastRequest()),
                 QStringList({"order=asc", "page=2", "sort=episode", "type=season",
                              QStringLiteral("value=") + FakeCatalogue::kArabela}));
        const QList<VxSeason> seasons = recorder->values().value(0);
        // The second record is dropped and the remaining three keep their order in the page.
        QCOMPARE(idsOf(seasons), QStringList({FakeCatalogue::kArabelaSeason1, FakeCatalogue::kArabelaSeason2,
                                              FakeCatalogue::kArabelaSeason3}));
        QCOMPARE(seasons.at(0).number(), 1);
        QCOMPARE(seasons.at(1).title(), QStringLiteral("Arabela se vrací"));
        // A season whose record gives no episode count reports 0.
        QCOMPARE(seasons.at(2).episodesCount(), 0);
    }

    // Five episode records, the second without a show id and the fourth without a number.
    void episodesDropRefusedRecordsKeepingOrder() {
        const auto recorder = record(m_service.getEpisodes(FakeCatalogue::kArabelaSeason1));
        QVERIFY(recorder->finished());
        QCOMPARE(queryOf(m_env.service.lastRequest()),
                 QStringList({"order=asc", "page=1", "sort=episode", "type=season",
                              QStringLiteral("value=") + FakeCatalogue::kArabelaSeason1}));
        const QList<VxEpisode> episodes = recorder->values().value(0);
        // The first, third and fifth records survive; the second and fourth are dropped.
        QCOMPARE(idsOf(episodes),
                 QStringList({"5f3a1c9e8b7d6a5f4e3d4b01", "5f3a1c9e8b7d6a5f4e3d4b03", "5f3a1c9e8b7d6a5f4e3d4b05"}));
        // The second kept episode comes from the third record, hence number 3.
        QCOMPARE(episodes.at(1).number(), 3);
        QCOMPARE(episodes.at(2).title(), QStringLiteral("Návrat do Říše pohádek"));
    }

    // A show with no seasons yields exactly one value, an empty list, rather than no value at all.
    void emptyPageIsAnEmptyList() {
        const auto recorder = record(m_service.getSeries(FakeCatalogue::kChalupari, 1));
        QVERIFY(recorder->finished());
        QCOMPARE(recorder->values().size(), 1);
        QVERIFY(recorder->values().first().isEmpty());
    }

    // The three ids are asked in one order and returned in the server's order; an empty id list
    // still sends a request.
    void getMediaAsksForAsManyAsItNames_data() {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("three, server order")
            << QStringList{FakeCatalogue::kPopelka, FakeCatalogue::kKolja, FakeCatalogue::kPelisky}
            << QStringList{FakeCatalogue::kPelisky, FakeCatalogue::kKolja, FakeCatalogue::kPopelka};
        QTest::newRow("none still asks") << QStringList() << QStringList();
    }
    void getMediaAsksForAsManyAsItNames() {
        QFETCH(QStringList, ids);
        QFETCH(QStringList, expected);
        const auto recorder = record(m_service.getMedia(ids, VxFilterType::movie, 1, VxFilterSort::year));
        QVERIFY(recorder->finished());
        QCOMPARE(m_env.service.requestCount(), 1);
        const fakes::RecordedRequest request = m_env.service.lastRequest();
        QCOMPARE(request.path(), QByteArray("/api/media/filter/ids"));
        QStringList query;
        for (const QString &id : ids)
            query.append(QStringLiteral("id=") + id);
        // The limit equals the number of ids: 3 ids give "limit=3", none gives "limit=0".
        query +=
            QStringList{QStringLiteral("limit=%1").arg(ids.size()), "order=desc", "page=1", "sort=year", "type=movie"};
        QCOMPARE(queryOf(request), query);
        QCOMPARE(idsOf(recorder->values().value(0)), expected);
    }

    void csfdShowsComeInServerOrder() {
        // The ÄŒSFD ids become repeated "value=" items in the order given, after a "service=csfd"
        // item.
        const auto recorder =
            record(m_service.getCSFDShows({QStringLiteral("7698"), QStringLiteral("4851")}, VxFilterType::all, 1, {}));
        QVERIFY(recorder->finished());
        QCOMPARE(queryOf(m_env.service.lastRequest()),
                 QStringList({"order=desc", "page=1", "service=csfd", "type=*", "value=7698", "value=4851"}));
        QCOMPARE(idsOf(recorder->values().value(0)), QStringList({FakeCatalogue::kPelisky, FakeCatalogue::kPopelka}));
    }

    void castShowsSearchTheName() {
        const QString name = QStringLiteral("Libuše Šafránková");
        const auto recorder = record(m_service.getCastShows(name, 1));
        QVERIFY(recorder->finished());
        const fakes::RecordedRequest request = m_env.service.lastRequest();
        QCOMPARE(request.path(), QByteArray("/api/media/filter/search"));
        // Searching a cast member sends the name as free search text with a limit of 100, sorted
        // by year across all types.
        QCOMPARE(queryOf(request), QStringList({"limit=100", "order=desc", "page=1", "sort=year", "type=*",
                                                QStringLiteral("value=") + name}));
        QCOMPARE(idsOf(recorder->values().value(0)),
                 QStringList({FakeCatalogue::kKolja, FakeCatalogue::kObecnaSkola, FakeCatalogue::kPopelka}));
    }

    void genreDeliversThePage() {
        const auto recorder = record(m_service.genre(VxGenere::FAIRYTALE, VxFilterType::all, 2));
        QVERIFY(recorder->finished());
        QCOMPARE(m_env.service.lastRequest().path(), QByteArray("/api/media/filter/genre"));
        // The genre enum is sent as its text name, with a fixed limit of 30 and trending sort.
        QCOMPARE(queryOf(m_env.service.lastRequest()),
                 QStringList({"limit=30", "order=desc", "page=2", "sort=trending", "type=*", "value=Fairytale"}));
        // The page keeps the catalogue's total, its 30 records and the pagination block.
        const VxFilterResult page = recorder->values().value(0);
        QCOMPARE(page.totalCount(), FakeCatalogue::kListingSize);
        QCOMPARE(page.data().size(), 30);
        QVERIFY(page.pagination().has_value());
    }

    void azSearchDeliversTheCounts() {
        const auto recorder = record(m_service.azSearch(VxFilterModel::azInit(VxFilterType::all, {}, 1, {})));
        QVERIFY(recorder->finished());
        QCOMPARE(m_env.service.lastRequest().path(), QByteArray("/api/media/filter/startsWithSimple/count/titles"));
        const VxAZResults counts = recorder->values().value(0);
        // The fixture's total is 6 while seven letter entries arrive; the last entry is kept even
        // with a count of 0.
        QCOMPARE(counts.total(), 6);
        QVERIFY(counts.data());
        QCOMPARE(counts.data()->size(), 7);
        QCOMPARE(counts.data()->last().value(), QStringLiteral("Č"));
        QCOMPARE(counts.data()->last().count(), 0);
    }

    // Unsorted, as the catalogue lists them, from either form of answer.
    // In the catalogue's order, not ranked: Kolja's list starts with a lower quality than its second.
    void streamsAsListed_data() {
        QTest::addColumn<QString>("mediaID");
        QTest::addColumn<QStringList>("idents");
        QTest::newRow("bare array") << QString(FakeCatalogue::kPelisky)
                                    << QStringList{"Xk3pQ9wL2m", "Vb7nR4tY8c", "Hq2sD6fG1z", "Lm5kJ8hN3x"};
        QTest::newRow("object form, unranked")
            << QString(FakeCatalogue::kKolja) << QStringList{"Ty4uI7oP0a", "Qw1eR2tY3u", "As9dF8gH7j"};
        QTest::newRow("empty") << QString(FakeCatalogue::kPopelka) << QStringList{};
    }
    void streamsAsListed() {
        QFETCH(QString, mediaID);
        QFETCH(QStringList, idents);
        const auto recorder = record(m_service.getStreams(mediaID));
        QVERIFY(recorder->finished());
        const VxVideoStreams streams = recorder->values().value(0);
        const auto identsOf = [](const QList<VxVideoStream> &list) {
            QStringList out;
            for (const VxVideoStream &stream : list)
                out.append(stream.ident().value_or(QStringLiteral("(none)")));
            return out;
        };
        QCOMPARE(identsOf(streams.data()), idents);
        // Only for the object form, the sorted list must differ from the listed one. This shows
        // that data() really keeps the catalogue's order and is not ranked.
        if (QTest::currentDataTag() == QByteArrayLiteral("object form, unranked"))
            QVERIFY(identsOf(streams.getSortedData()) != idents); // so the order above is not the ranking
    }

    // Failures of the pipelines reach the subscriber as they are.
    void pageThatDoesNotDecodeFails() {
        // Overrides the parent route with a record whose _id is a number; decoding fails, and the
        // CommonErrors value reaches the subscriber unchanged.
        m_env.service.route("GET", "/api/media/filter/parent", fakes::Reply::withBody(R"({"data":[{"_id":1}]})"));
        const auto recorder = record(m_service.getSeries(FakeCatalogue::kArabela, 1));
        QVERIFY(recorder->error());
        const auto *common = recorder->error()->as<CommonErrors>();
        QVERIFY(common);
        QCOMPARE(common->kind, CommonErrors::Kind::objectMappingFailed);
        // Replacing the catalogue reinstalls its fixture routes over the override above, so later
        // tests see the normal answers.
        m_env.catalogue = std::make_unique<FakeCatalogue>(m_env.service); // back to the fixtures
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestVx2Service)
#include "tst_vx2service.moc"
