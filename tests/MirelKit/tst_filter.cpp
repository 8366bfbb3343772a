/*
 * Checks the parameter maps that VxFilterModel builds for catalogue queries. For each named
 * constructor it checks the filter name and the whole map from buildFilterParameters, and it
 * checks which later caller changes reach that map. It also checks how an access token from the
 * information property list is added, and the exact raw texts of the filter enumerations. init
 * points AppInfo at a property list that does not exist, so no token is added unless
 * accessTokenIsSentAsStored chooses a file for its row. cleanupTestCase clears that path again.
 */
#include "MirelKit/VxFilterModel.h"
#include "platform/AppInfo.h"

#include <QTest>

using namespace MirelKit;
using namespace Qt::StringLiterals;

// Registers VxFilterModel as a metatype so it can serve as a QTest column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(MirelKit::VxFilterModel)

namespace {
const QString kDataDir = QStringLiteral(TAVIO_TEST_DATA_DIR);
// The value that filters with no search text are expected to send: an empty QString, not an empty
// list.
const QVariant kEmptyText = QVariant(QString(u""_s));
// Expected lists are built as QStringList variants and counts as qint64 variants, so that each
// entry of the expected map is a variant of a set type.
QVariant list(const QStringList &l) {
    return QVariant(l);
}
QVariant number(qint64 n) {
    return QVariant(n);
}
} // namespace

class TestFilter : public QObject {
    Q_OBJECT

private slots:
    // init runs before each test function, so every test starts with no token unless it sets a
    // path of its own.
    void init() { platform::AppInfo::setPathForTesting(kDataDir + u"/no-such-Info.plist"_s); }
    void cleanupTestCase() { platform::AppInfo::setPathForTesting({}); }

    // Each row pairs a constructor call with the filter name and the complete map it must give. A
    // key left out of the map means that argument was nullopt or is never sent.
    void constructorsGiveTheirParameters_data() {
        QTest::addColumn<VxFilterModel>("filter");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("parameters");
        const QVariant all = u"*"_s;
        const QVariant desc = u"desc"_s;
        // Arguments map as values, page 3, limit 4; the service text trakt_with_type differs from
        // the enum case name.
        QTest::newRow("initTaktFilter") << VxFilterModel::initTaktFilter({u"1"_s, u"2"_s}, 3, 4) << u"service"_s
                                        << QVariantMap{{u"order"_s, desc},
                                                       {u"type"_s, all},
                                                       {u"value"_s, list({u"1"_s, u"2"_s})},
                                                       {u"service"_s, u"trakt_with_type"_s},
                                                       {u"limit"_s, number(4)},
                                                       {u"page"_s, number(3)}};
        // The numeric id is sent as the text "-42" inside a list, and a nullopt page leaves out
        // both the page and the limit.
        QTest::newRow("initTmdbFilter, negative id, no page")
            << VxFilterModel::initTmdbFilter(-42, std::nullopt) << u"service"_s
            << QVariantMap{
                   {u"order"_s, desc}, {u"type"_s, all}, {u"value"_s, list({u"-42"_s})}, {u"service"_s, u"tmdb"_s}};
        QTest::newRow("initImdbFilter") << VxFilterModel::initImdbFilter(u"tt0101"_s, 5) << u"service"_s
                                        << QVariantMap{{u"order"_s, desc},
                                                       {u"type"_s, all},
                                                       {u"value"_s, list({u"tt0101"_s})},
                                                       {u"service"_s, u"imdb"_s},
                                                       {u"limit"_s, number(5)}};
        // Without a value, an empty list is still sent; the nullopt count means no limit key. Sort
        // is fixed to title.
        QTest::newRow("azInit without a value: empty list, no count")
            << VxFilterModel::azInit(VxFilterType::movie, std::nullopt, 1, std::nullopt) << u"startsWithSimple"_s
            << QVariantMap{{u"order"_s, desc},
                           {u"type"_s, u"movie"_s},
                           {u"sort"_s, u"title"_s},
                           {u"value"_s, list({})},
                           {u"page"_s, number(1)}};
        // A non-ASCII letter is expected to pass through unchanged.
        QTest::newRow("searchStartSimpleInit")
            << VxFilterModel::searchStartSimpleInit(VxFilterType::tvshow, u"Ž"_s, 10, 2) << u"startsWithSimple"_s
            << QVariantMap{{u"order"_s, desc},
                           {u"type"_s, u"tvshow"_s},
                           {u"value"_s, list({u"Ž"_s})},
                           {u"limit"_s, number(10)},
                           {u"page"_s, number(2)}};
        // The genre goes out as its raw text "Fairy Tale" under value, not under a genre key, and
        // the sort is fixed to trending.
        QTest::newRow("genere") << VxFilterModel::genere(VxGenere::Fairy_Tale, VxFilterType::concert, 30, 1)
                                << u"genre"_s
                                << QVariantMap{{u"order"_s, desc},         {u"type"_s, u"concert"_s},
                                               {u"sort"_s, u"trending"_s}, {u"value"_s, list({u"Fairy Tale"_s})},
                                               {u"limit"_s, number(30)},   {u"page"_s, number(1)}};
        // Empty search text is still sent as a one-element list holding an empty string, unlike
        // the empty-text value of the listing filters.
        QTest::newRow("allFillter with an empty text")
            << VxFilterModel::allFillter(u""_s, 12, 1) << u"search"_s
            << QVariantMap{{u"order"_s, desc},          {u"type"_s, all},         {u"sort"_s, u"score"_s},
                           {u"value"_s, list({u""_s})}, {u"limit"_s, number(12)}, {u"page"_s, number(1)}};
        // IDs are sent under "id", and the map has no value key at all.
        QTest::newRow("mirelIDsFilter sends id, not value")
            << VxFilterModel::mirelIDsFilter({u"A"_s, u"B"_s}, VxFilterType::movie, 1, std::nullopt, 2) << u"ids"_s
            << QVariantMap{{u"order"_s, desc},
                           {u"type"_s, u"movie"_s},
                           {u"id"_s, list({u"A"_s, u"B"_s})},
                           {u"limit"_s, number(2)},
                           {u"page"_s, number(1)}};
        // Here the sort is the one the caller passed, and the nullopt count leaves out the limit.
        QTest::newRow("csfdFillter") << VxFilterModel::csfdFillter({u"10"_s, u"2"_s}, VxFilterType::tvshow, 2,
                                                                   VxFilterSort::year, std::nullopt)
                                     << u"service"_s
                                     << QVariantMap{{u"order"_s, desc},        {u"type"_s, u"tvshow"_s},
                                                    {u"sort"_s, u"year"_s},    {u"value"_s, list({u"10"_s, u"2"_s})},
                                                    {u"service"_s, u"csfd"_s}, {u"page"_s, number(2)}};
        // Type season, order asc and sort episode are fixed whatever the caller passes; only the
        // parent and page come from arguments.
        QTest::newRow("seasonFilter always asks for seasons")
            << VxFilterModel::seasonFilter(u"show1"_s, 1, std::nullopt) << u"parent"_s
            << QVariantMap{{u"order"_s, u"asc"_s},
                           {u"type"_s, u"season"_s},
                           {u"sort"_s, u"episode"_s},
                           {u"value"_s, list({u"show1"_s})},
                           {u"page"_s, number(1)}};
        // Days are sent as the text "365", while limit and page are numbers.
        QTest::newRow("popularFilter") << VxFilterModel::popularFilter(VxFilterType::movie, 1, 20) << u"all"_s
                                       << QVariantMap{{u"order"_s, desc},          {u"type"_s, u"movie"_s},
                                                      {u"sort"_s, u"playCount"_s}, {u"value"_s, kEmptyText},
                                                      {u"days"_s, u"365"_s},       {u"limit"_s, number(20)},
                                                      {u"page"_s, number(1)}};
        QTest::newRow("newsFilter") << VxFilterModel::newsFilter(VxFilterType::tvshow, 1, std::nullopt) << u"news"_s
                                    << QVariantMap{{u"order"_s, desc},          {u"type"_s, u"tvshow"_s},
                                                   {u"sort"_s, u"dateAdded"_s}, {u"value"_s, kEmptyText},
                                                   {u"days"_s, u"365"_s},       {u"page"_s, number(1)}};
        QTest::newRow("lastAddedFilter") << VxFilterModel::lastAddedFilter(VxFilterType::concert, 4, 30) << u"all"_s
                                         << QVariantMap{{u"order"_s, desc},          {u"type"_s, u"concert"_s},
                                                        {u"sort"_s, u"dateAdded"_s}, {u"value"_s, kEmptyText},
                                                        {u"limit"_s, number(30)},    {u"page"_s, number(4)}};
        QTest::newRow("trending") << VxFilterModel::trending(VxFilterType::movie, 1, std::nullopt) << u"all"_s
                                  << QVariantMap{{u"order"_s, desc},
                                                 {u"type"_s, u"movie"_s},
                                                 {u"sort"_s, u"trending"_s},
                                                 {u"value"_s, kEmptyText},
                                                 {u"page"_s, number(1)}};
        // Unlike popularFilter, this sorts by popularity and sends no days key.
        QTest::newRow("popular sends no days")
            << VxFilterModel::popular(VxFilterType::movie, 1, std::nullopt) << u"all"_s
            << QVariantMap{{u"order"_s, desc},
                           {u"type"_s, u"movie"_s},
                           {u"sort"_s, u"popularity"_s},
                           {u"value"_s, kEmptyText},
                           {u"page"_s, number(1)}};
        // Both of these add the languages cs and sk as a list, with days as text: "7" here and
        // "730" for the dubbed filter.
        QTest::newRow("lastMostWatched") << VxFilterModel::lastMostWatched(VxFilterType::tvshow, 2, 20) << u"all"_s
                                         << QVariantMap{
                                                {u"order"_s, desc},          {u"type"_s, u"tvshow"_s},
                                                {u"sort"_s, u"playCount"_s}, {u"lang"_s, list({u"cs"_s, u"sk"_s})},
                                                {u"value"_s, kEmptyText},    {u"days"_s, u"7"_s},
                                                {u"limit"_s, number(20)},    {u"page"_s, number(2)}};
        QTest::newRow("lastReleasedDubbed")
            << VxFilterModel::lastReleasedDubbed(VxFilterType::movie, 1, std::nullopt) << u"newsDubbed"_s
            << QVariantMap{{u"order"_s, desc},
                           {u"type"_s, u"movie"_s},
                           {u"sort"_s, u"langDateAdded"_s},
                           {u"lang"_s, list({u"cs"_s, u"sk"_s})},
                           {u"value"_s, kEmptyText},
                           {u"days"_s, u"730"_s},
                           {u"page"_s, number(1)}};
        // The first argument becomes the episode, the second the season and the third root_parent,
        // all as text. The last argument is the limit, and no page is sent.
        QTest::newRow("getNext sends no page")
            << VxFilterModel::getNext(u"A"_s, u"B"_s, u"T"_s, 1) << u"numbering"_s
            << QVariantMap{{u"order"_s, desc},        {u"type"_s, all},      {u"value"_s, kEmptyText},
                           {u"limit"_s, number(1)},   {u"season"_s, u"B"_s}, {u"episode"_s, u"A"_s},
                           {u"root_parent"_s, u"T"_s}};
        // The limit is fixed at 100 whatever is asked; the 3 becomes the page.
        QTest::newRow("cast") << VxFilterModel::cast(u"Jiří Macháček"_s, 3) << u"search"_s
                              << QVariantMap{{u"order"_s, desc},        {u"type"_s, all},
                                             {u"sort"_s, u"year"_s},    {u"value"_s, list({u"Jiří Macháček"_s})},
                                             {u"limit"_s, number(100)}, {u"page"_s, number(3)}};
    }
    void constructorsGiveTheirParameters() {
        QFETCH(VxFilterModel, filter);
        QFETCH(QString, name);
        QFETCH(QVariantMap, parameters);
        // Filter names are compared through their raw text. No constructor sets genre, which the
        // last check confirms for every row.
        QCOMPARE(QString(rawValue(filter.name)), name);
        QCOMPARE(filter.buildFilterParameters(), parameters);
        QVERIFY(!filter.genre);
    }

    void callerChangesAreSentExceptGenreAndCount() {
        VxFilterModel ids = VxFilterModel::mirelIDsFilter({u"A"_s}, VxFilterType::movie, 1, std::nullopt, 1);
        // Resetting value must drop both the id and the value keys. Genre and count set afterwards
        // by the caller must never reach the map.
        ids.value.reset();
        ids.genre = VxGenere::DRAMA;
        ids.count = VxFilterCount::genres;
        const QVariantMap parameters = ids.buildFilterParameters();
        QVERIFY(!parameters.contains(u"id"_s));
        QVERIFY(!parameters.contains(u"value"_s));
        QVERIFY(!parameters.contains(u"genre"_s));
        QVERIFY(!parameters.contains(u"count"_s));

        VxFilterModel search = VxFilterModel::allFillter(u"x"_s, 1, 1);
        // For the search filter, a reset value falls back to the empty text instead of being left
        // out.
        search.value.reset();
        QCOMPARE(search.buildFilterParameters().value(u"value"_s), kEmptyText);
    }

    void accessTokenIsSentAsStored_data() {
        QTest::addColumn<QString>("plist");
        QTest::addColumn<QVariant>("token");
        // The token must reach the map exactly as stored: text keeps its reserved characters
        // unescaped, an integer stays an integer, and a missing file adds no key.
        QTest::newRow("text") << u"Info.plist"_s << QVariant(u"t0k&en/+="_s);
        QTest::newRow("integer") << u"InfoIntegerToken.plist"_s << QVariant(qint64(4711));
        QTest::newRow("no property list") << u"no-such-Info.plist"_s << QVariant();
    }
    void accessTokenIsSentAsStored() {
        QFETCH(QString, plist);
        QFETCH(QVariant, token);
        platform::AppInfo::setPathForTesting(kDataDir + u'/' + plist);
        const QVariantMap parameters = VxFilterModel::allFillter(u"x"_s, 12, 1).buildFilterParameters();
        QCOMPARE(parameters.value(u"access_token"_s), token);
        // The search filter otherwise sends six keys (order, type, sort, value, limit, page), so
        // the token makes seven.
        QCOMPARE(parameters.size(), token.isValid() ? 7 : 6);
    }

    void rawTextsAreExact() {
        // Raw texts must match exactly, case included: all is written "*", and the trakt service
        // uses underscores.
        QCOMPARE(fromRawValue<VxFilterType>(u"*"), VxFilterType::all);
        QVERIFY(!fromRawValue<VxFilterType>(u"all"));
        QVERIFY(!fromRawValue<VxFilterType>(u"Movie"));
        QCOMPARE(fromRawValue<VxFilterService>(u"trakt_with_type"), VxFilterService::traktWithType);
        QVERIFY(!fromRawValue<VxFilterService>(u"traktWithType"));
        // Two genre cases differ only by spacing and case in their raw text, and each must map to
        // its own case.
        QCOMPARE(fromRawValue<VxGenere>(u"Fairytale"), VxGenere::FAIRYTALE);
        QCOMPARE(fromRawValue<VxGenere>(u"Fairy Tale"), VxGenere::Fairy_Tale);
        QVERIFY(!fromRawValue<VxGenere>(u"fairy tale"));
        QVERIFY(!fromRawValue<VxGenere>(u"FAIRYTALE"));
        QCOMPARE(fromRawValue<VxFilterSort>(u"langDateAdded"), VxFilterSort::langDateAdded);
        QCOMPARE(fromRawValue<VxFilterCount>(u"countries"), VxFilterCount::countries);
        QCOMPARE(fromRawValue<VxFilterName>(u"newsDubbed"), VxFilterName::newsDubbed);
        QCOMPARE(fromRawValue<VxFilterOrder>(u"asc"), VxFilterOrder::asc);

        const QList<VxGenere> genres = allCases<VxGenere>();
        // The genre list must keep 38 cases in a fixed order, checked at positions 0, 11, 30 and
        // the last.
        QCOMPARE(genres.size(), 38);
        QCOMPARE(genres.first(), VxGenere::PORNOGRAPHIC);
        QCOMPARE(genres.at(11), VxGenere::FAIRYTALE);
        QCOMPARE(genres.at(30), VxGenere::STAND_UP);
        QCOMPARE(genres.last(), VxGenere::Fairy_Tale);
        for (const VxGenere g : genres) // every case round-trips through its raw text
            QCOMPARE(fromRawValue<VxGenere>(QString(rawValue(g))), g);
    }

    // The watch history stores these texts; they must never change.
    void storedTypeKeysStayTheSame() {
        // Both the texts and their order in allCases are fixed, with all still written as "*".
        QStringList keys;
        for (const VxFilterType t : allCases<VxFilterType>())
            keys.append(QString(rawValue(t)));
        QCOMPARE(keys,
                 (QStringList{u"movie"_s, u"tvshow"_s, u"concert"_s, u"season"_s, u"episode"_s, u"*"_s, u"trakt"_s}));
    }
};

QTEST_GUILESS_MAIN(TestFilter)
#include "tst_filter.moc"
