// Pages of catalogue records, the A-Z counts, the TV programme, languages and the sample page.
#include "MirelKit/VxAZResults.h"
#include "MirelKit/VxFilterResult.h"
#include "MirelKit/VxLanguage.h"
#include "MirelKit/VxTvInfo.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace MirelKit;
using namespace Qt::StringLiterals;

namespace {

// Reads a test data file from the directory compiled in as TAVIO_TEST_DATA_DIR. A missing file
// stops the whole run through qFatal instead of failing one case, because every test that uses the
// fixture would otherwise compare against nothing.
QByteArray fixture(const QString &name) {
    QFile file(QStringLiteral(TAVIO_TEST_DATA_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Builds one catalogue record as JSON text. An empty id leaves the "_id" key out entirely, which
// the missing-key rows rely on. The default labels are the smallest info_labels object that
// decodes, a movie media type. Example: record("a") gives
// {"_id":"a","_source":{"info_labels":{"mediatype":"movie"}}}.
QByteArray record(const QByteArray &id, const QByteArray &labels = R"({"mediatype":"movie"})") {
    return "{" + (id.isEmpty() ? QByteArray() : "\"_id\":\"" + id + "\",") + "\"_source\":{\"info_labels\":" + labels +
           "}}";
}

// The realistic fixture page with one value replaced, found by its JSON text.
QByteArray moviesWith(const QByteArray &from, const QByteArray &to) {
    QByteArray page = fixture(u"page_movies.json"_s);
    // lastIndexOf changes only the final occurrence of the text in the fixture. The expected error
    // paths in the table place that occurrence in data[2], whatever the row names say.
    const qsizetype at = page.lastIndexOf(from);
    // If the text is not found, the page would decode unchanged and the row would test nothing, so
    // the run is stopped instead.
    if (at < 0)
        qFatal("no %s in the fixture", from.constData());
    // The replacement is made by position and length, so the new text may be shorter. An empty
    // replacement deletes the key together with its trailing comma, and the JSON stays valid.
    return page.replace(at, from.size(), to);
}

} // namespace

// Test cases for decoding, encoding and the sample data of result pages, A-Z counts, TV entries
// and languages.
class TestPages : public QObject {
    Q_OBJECT

private slots:
    // Spot-checks deeply nested fields of one record. This includes Czech and Slovak text, so
    // non-ASCII titles and names must survive decoding unchanged.
    void realisticPageDecodesCompletely() {
        const auto result = platform::decodeJson<VxFilterResult>(fixture(u"page_movies.json"_s));
        // The ternary reads error() only when decoding failed, so a successful result never has
        // its error asked for.
        QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().description()));
        const VxFilterResult &page = result.value();
        QCOMPARE(page.totalCount(), 214);
        QVERIFY(page.pagination());
        QCOMPARE(page.data().size(), 3);
        const VxMedia &show = page.data().at(1);
        QCOMPARE(show.score(), 11.5);
        QCOMPARE(show.source().infoLabels().mediatype(), VxMediaType::tvshow);
        QCOMPARE(show.source().i18NInfoLabels().at(0).title(), u"Údolí včel"_s);
        QCOMPARE(show.source().childrenCount(), 3);
        // services() is optional and dereferenced, so this record must carry a services block. The
        // id is held as text in the JSON and compared here as an integer.
        QCOMPARE(show.source().services()->csfd(), 300001);
        QCOMPARE(show.source().cast().at(2).name(), u"Ľubomír Tóth"_s);
    }

    // An empty error means the page must decode, and only then is the record count checked. The
    // rows show the rules: unknown keys are ignored, null counts as absent, and any bad value,
    // however deep, fails the whole page. The error names the dotted and indexed path to the bad
    // key.
    void pageDecodesAllOrNothing_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error"); // empty: decodes
        QTest::addColumn<int>("records");
        // Every top-level key of a page is optional, so an empty object is a valid page with no
        // records.
        QTest::newRow("empty object") << QByteArray("{}") << u""_s << 0;
        QTest::newRow("all null") << QByteArray(R"({"pagination":null,"totalCount":null,"data":null})") << u""_s << 0;
        QTest::newRow("extra keys") << QByteArray(R"({"took":5,"data":[)" + record("a") + "]}") << u""_s << 1;
        QTest::newRow("total count as text")
            << QByteArray(R"({"totalCount":"2"})") << u"totalCount: expected a whole number but found a string"_s << 0;
        QTest::newRow("paging block without limit")
            << QByteArray(R"({"pagination":{"page":1,"pageCount":1,"from":0}})")
            << u"pagination.limit: the required key \"limit\" is missing"_s << 0;
        QTest::newRow("paging block with its four numbers")
            << QByteArray(R"({"pagination":{"page":1,"pageCount":1,"from":0,"limit":30}})") << u""_s << 0;
        // The first record is valid, yet the page still fails. No partial list is returned, which
        // is why records stays 0 and is not checked.
        QTest::newRow("second record without an id")
            << QByteArray("{\"data\":[" + record("a") + "," + record("") + "]}")
            << u"data[1]._id: the required key \"_id\" is missing"_s << 0;
        QTest::newRow("record without a body") << QByteArray(R"({"data":[{"_id":"a"}]})")
                                               << u"data[0]._source: the required key \"_source\" is missing"_s << 0;
        QTest::newRow("media type missing")
            << QByteArray("{\"data\":[" + record("a", "{}") + "]}")
            << u"data[0]._source.info_labels.mediatype: the required key \"mediatype\" is missing"_s << 0;
        // Media type values are matched case-sensitively, so "Movie" is rejected with the raw
        // value quoted in the message.
        QTest::newRow("media type in capitals")
            << QByteArray("{\"data\":[" + record("a", R"({"mediatype":"Movie"})") + "]}")
            << u"data[0]._source.info_labels.mediatype: Cannot initialize VxMediaType from invalid String value Movie"_s
            << 0;
        QTest::newRow("data not a list") << QByteArray(R"({"data":{}})")
                                         << u"data: expected an array but found an object"_s << 0;
        QTest::newRow("not an object") << QByteArray("[]") << u"top level: expected an object but found an array"_s
                                       << 0;
        QTest::newRow("deep failure in the third record")
            << moviesWith("\"year\": 2019", "\"year\": \"2019\"")
            << u"data[2]._source.info_labels.year: expected a whole number but found a string"_s << 0;
        QTest::newRow("bad rating in the second record")
            << moviesWith("\"rating\": 7.9", "\"rating\": \"7.9\"")
            << u"data[2]._source.ratings.csfd.rating: expected a number but found a string"_s << 0;
        // Deleting "count": 3, removes a required key from the last record's availability block.
        QTest::newRow("availability without count")
            << moviesWith("\"count\": 3,", "")
            << u"data[2]._source.available_streams.count: the required key \"count\" is missing"_s << 0;
    }
    void pageDecodesAllOrNothing() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        QFETCH(int, records);
        const auto result = platform::decodeJson<VxFilterResult>(json);
        // Mapping success to an empty string lets one comparison cover both the decoding and the
        // failing rows.
        QCOMPARE(result.ok() ? QString() : result.error().description(), error);
        if (result.ok())
            QCOMPARE(result.value().data().size(), records);
    }

    // An integer score is accepted as a decimal (7 becomes 7.0), and a null score gives an empty
    // optional.
    void scoreIsAnOptionalDecimal() {
        const auto page = platform::decodeJsonOrThrow<VxFilterResult>(
            R"({"data":[{"_id":"a","_score":7,"_source":{"info_labels":{"mediatype":"movie"}}},)"
            R"({"_id":"b","_score":null,"_source":{"info_labels":{"mediatype":"movie"}}}]})");
        QCOMPARE(page.data().at(0).score(), 7.0);
        QVERIFY(!page.data().at(1).score());
    }

    void pagesEncodeTheirKeys() {
        // A default page writes totalCount and an empty data list but no pagination key. Absent
        // optionals are left out, while plain fields are written with their defaults.
        QCOMPARE(platform::encodeJson(VxFilterResult()), QByteArray(R"({"totalCount":0,"data":[]})"));
        const auto page = platform::decodeJsonOrThrow<VxFilterResult>(
            R"({"pagination":{"page":2,"pageCount":3,"from":30,"limit":30,"prev":"p"},"data":[{"_id":"a","_source":{"info_labels":{"mediatype":"season"}}}]})");
        // The encoder writes keys in its own fixed order. Here "prev" comes first although the
        // input had it last. It also adds totalCount 0 and empty cast, videos and i18n_info_labels
        // lists that the input never had.
        const QByteArray expected =
            R"({"pagination":{"prev":"p","page":2,"pageCount":3,"from":30,"limit":30},"totalCount":0,)"
            "\"data\":[{\"_id\":\"a\",\"_source\":{\"cast\":[],\"videos\":[],\"info_labels\":{\"mediatype\":\"season\"}"
            ",\"i18n_info_labels\":[]}}]}";
        QCOMPARE(platform::encodeJson(page), expected);
        // The realistic page encodes to valid JSON with the same records.
        const auto movies = platform::decodeJsonOrThrow<VxFilterResult>(fixture(u"page_movies.json"_s));
        // Parsing the output again with QJsonDocument checks that it is valid JSON. Only the
        // record count is compared, not the bytes.
        const QJsonDocument encoded = QJsonDocument::fromJson(platform::encodeJson(movies));
        QCOMPARE(encoded.object().value(u"data"_s).toArray().size(), 3);
    }

    // Both fields of the A-Z result are optional. Entries are read only from "key" and
    // "doc_count". The second entry uses "value" and "count", which are ignored, so it decodes
    // with neither field.
    void azCountsKeepTheirKeys() {
        const auto empty = platform::decodeJsonOrThrow<VxAZResults>("{}");
        QVERIFY(!empty.data() && !empty.total());
        const auto counts = platform::decodeJsonOrThrow<VxAZResults>(
            R"({"total":2,"data":[{"key":"A","doc_count":12},{"value":"B","count":3}]})");
        QCOMPARE(counts.total(), 2);
        QCOMPARE(counts.data()->at(0).value(), u"A"_s);
        QCOMPARE(counts.data()->at(0).count(), 12);
        QVERIFY(!counts.data()->at(1).value() && !counts.data()->at(1).count());
        // Encoding writes an entry back under the same "key" and "doc_count" names that decoding
        // reads.
        QCOMPARE(platform::encodeJson(counts.data()->at(0)), QByteArray(R"({"key":"A","doc_count":12})"));
        // A count given as text fails the whole A-Z result, not just that entry.
        QVERIFY(!platform::decodeJson<VxAZResults>(R"({"data":[{"doc_count":"1"}]})").ok());
    }

    // date and end are kept as raw text with no date parsing, so "zítra" is accepted. logoURL is
    // an optional QUrl that is empty for an invalid, empty or absent logo.
    void tvProgrammeKeepsTexts() {
        const auto empty = platform::decodeJsonOrThrow<VxTvInfo>("{}");
        QVERIFY(!empty.station() && !empty.date() && !empty.end() && !empty.csfdID());
        const auto entry = platform::decodeJsonOrThrow<VxTvInfo>(
            "{\"date\":\"2023-01-01T20:00:00.000Z\",\"end\":\"zítra\",\"csfdID\":\"1\",\"station\":{\"name\":\"ČT1\","
            "\"logo\":\"https://x/ct1.png\"}}");
        QCOMPARE(entry.date(), u"2023-01-01T20:00:00.000Z"_s);
        QCOMPARE(entry.end(), u"zítra"_s);
        QCOMPARE(entry.station()->logoURL(), QUrl(u"https://x/ct1.png"_s));
        QVERIFY(!platform::decodeJsonOrThrow<VxTVStation>(R"({"logo":"not a url"})").logoURL());
        QVERIFY(!platform::decodeJsonOrThrow<VxTVStation>("{\"logo\":\"\"}").logoURL());
        QVERIFY(!platform::decodeJsonOrThrow<VxTVStation>("{}").logoURL());
    }

    // Raw values are exact lower-case codes: "CS" and "cz" are not Czech. name() gives the display
    // code instead, so cs shows as "CZ". Decoding an unlisted code such as "pl" fails.
    void languagesAreExact() {
        QCOMPARE(fromRawValue<VxLanguage>(u"cs"), VxLanguage::cs);
        QCOMPARE(name(VxLanguage::cs), u"CZ"_s);
        QCOMPARE(name(VxLanguage::hu), u"HU"_s);
        QVERIFY(!fromRawValue<VxLanguage>(u"CS"));
        QVERIFY(!fromRawValue<VxLanguage>(u"cz"));
        QCOMPARE(platform::decodeJsonOrThrow<VxLanguage>("\"sk\""), VxLanguage::sk);
        QVERIFY(!platform::decodeJson<VxLanguage>("\"pl\"").ok());
        QCOMPARE(platform::encodeJson(VxLanguage::de), QByteArray("\"de\""));
    }

    // The built-in sample page has a fixed shape: two movie records, no scores, no pagination,
    // three localized label sets each, and a YouTube trailer in the first record.
    void samplePageHasItsShape() {
        const VxFilterResult sample = VxFilterResult::mock();
        QCOMPARE(sample.totalCount(), 2);
        QCOMPARE(sample.data().size(), 2);
        QVERIFY(!sample.pagination());
        for (const VxMedia &media : sample.data()) {
            QVERIFY(!media.score());
            QCOMPARE(media.source().infoLabels().mediatype(), VxMediaType::movie);
            QCOMPARE(media.source().i18NInfoLabels().size(), 3);
        }
        QCOMPARE(sample.data().at(0).source().cast().size(), 8);
        QCOMPARE(sample.data().at(1).source().cast().size(), 62);
        QVERIFY(sample.data().at(0).source().trailerURL());

        // mockCollection repeats the first sample record three times, so every id matches.
        const QList<VxMedia> three = VxMedia::mockCollection();
        QCOMPARE(three.size(), 3);
        for (const VxMedia &media : three)
            QCOMPARE(media.id(), sample.data().at(0).id());
    }

    // setMock replaces the page that VxMedia::mock and mockCollection read. VxMedia::mock is the
    // first record of that page. The original page is put back at the end, so later tests see the
    // default sample again.
    void assignedSamplePageIsRead() {
        const VxFilterResult original = VxFilterResult::mock();
        VxFilterResult::setMock(platform::decodeJsonOrThrow<VxFilterResult>(fixture(u"page_movies.json"_s)));
        QCOMPARE(VxMedia::mock()->id(), u"63a1b2c3d4e5f60718000000"_s);
        // An empty page leaves no sample record, and reading one does not stop the program.
        VxFilterResult::setMock(VxFilterResult());
        // With an empty page there is no first record. mock() then gives nothing and
        // mockCollection an empty list, instead of indexing into an empty list.
        QVERIFY(!VxMedia::mock());
        QVERIFY(VxMedia::mockCollection().isEmpty());
        VxFilterResult::setMock(original);
        QCOMPARE(VxMedia::mock()->id(), original.data().at(0).id());
    }
};

// QTEST_GUILESS_MAIN runs the slots with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPages)
#include "tst_pages.moc"
