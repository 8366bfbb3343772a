// The body of a catalogue record and its sub-records: source, ids, videos, cast, artwork, ratings,
// stream availability and the stream summary.
#include "MirelKit/VxSource.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

using namespace MirelKit;
using namespace Qt::StringLiterals;

namespace {
// The one key a source requires: a minimal info_labels object with only a media type.
const QByteArray kLabels = "\"info_labels\":{\"mediatype\":\"movie\"}";

// Decodes a source made of the minimal labels plus optional extra keys. A comma is added only when
// extra keys are given. It uses decodeJsonOrThrow, so it is meant only for inputs expected to
// decode.
VxSource source(const QByteArray &extra = {}) {
    return platform::decodeJsonOrThrow<VxSource>("{" + kLabels + (extra.isEmpty() ? "" : "," + extra) + "}");
}

} // namespace

// Test cases for the body of a catalogue record and each of its sub-records, covering decoding
// errors, defaults, derived texts and encoding.
class TestRecords : public QObject {
    Q_OBJECT

private slots:
    // With only labels present, list fields default to empty and every optional field is absent.
    void sourceWithOnlyLabelsHasEmptyListsAndNoOptionals() {
        const VxSource s = source();
        QVERIFY(s.cast().isEmpty());
        QVERIFY(s.i18NInfoLabels().isEmpty());
        QVERIFY(s.videos().isEmpty());
        QVERIFY(!s.services() && !s.availableStreams() && !s.ratings() && !s.streamInfo());
        QVERIFY(!s.childrenCount() && !s.isConcert() && !s.dateAdded() && !s.country() && !s.language());
        QVERIFY(!s.revenue() && !s.budget() && !s.rootParent() && !s.playCount());
        // Null for a list key decodes like an absent key, and a null budget stays an empty
        // optional rather than becoming 0.
        const QByteArray json1 = "\"cast\":null,\"videos\":null,\"i18n_info_labels\":null,\"budget\":null";
        QCOMPARE(source(json1).budget(), std::nullopt);
    }

    // A failing source reports only one error, for the first bad key the decoder reaches. The
    // decoder reads keys in its own order, not document order. In the "read order" row,
    // stream_info (a number where an object is expected) comes first in the text, yet the error
    // names play_count.
    void sourceFailsOnTheFirstBadKey_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::newRow("labels missing") << QByteArray("{}")
                                        << u"info_labels: the required key \"info_labels\" is missing"_s;
        QTest::newRow("labels null") << QByteArray(R"({"info_labels":null})")
                                     << u"info_labels: expected an object but found null"_s;
        QTest::newRow("budget as text") << QByteArray("{" + kLabels + R"(,"budget":"0"})")
                                        << u"budget: expected a whole number but found a string"_s;
        // There is no coercion between JSON types: 1 is not a boolean. Messages for numbers quote
        // the value found.
        QTest::newRow("concert flag as number") << QByteArray("{" + kLabels + R"(,"is_concert":1})")
                                                << u"is_concert: expected a boolean but found a number 1"_s;
        QTest::newRow("services not an object")
            << QByteArray("{" + kLabels + R"(,"services":[]})") << u"services: expected an object but found an array"_s;
        // Service ids must be JSON strings even when they hold digits.
        QTest::newRow("numeric id as number") << QByteArray("{" + kLabels + R"(,"services":{"csfd":123}})")
                                              << u"services.csfd: expected a string but found a number 123"_s;
        // A list entry's path carries its index, so the second cast entry is reported as cast[1].
        QTest::newRow("bad cast entry") << QByteArray("{" + kLabels + R"(,"cast":[{"name":"a"},{"order":"1"}]})")
                                        << u"cast[1].order: expected a whole number but found a string"_s;
        QTest::newRow("earliest key in read order is named")
            << QByteArray("{" + kLabels + R"(,"stream_info":5,"play_count":"x"})")
            << u"play_count: expected a whole number but found a string"_s;
        QTest::newRow("availability without count")
            << QByteArray("{" + kLabels + R"(,"available_streams":{}})")
            << u"available_streams.count: the required key \"count\" is missing"_s;
    }
    void sourceFailsOnTheFirstBadKey() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        const auto result = platform::decodeJson<VxSource>(json);
        QVERIFY(!result.ok());
        QCOMPARE(result.error().description(), error);
    }

    // Text to integer rules shown by the rows: an optional single sign, ASCII digits only, no
    // spaces, no decimal point, and leading zeros allowed. The result must fit in qint64, or it is
    // empty. Empty text and Arabic-Indic digits also give an empty value.
    void numericServiceIdsAreDecimalTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("value");
        QTest::newRow("digits") << u"356723"_s << std::optional<qint64>(356723);
        QTest::newRow("empty") << u""_s << std::optional<qint64>();
        QTest::newRow("letter") << u"35a"_s << std::optional<qint64>();
        QTest::newRow("blank") << u" 1"_s << std::optional<qint64>();
        QTest::newRow("decimal point") << u"1.0"_s << std::optional<qint64>();
        QTest::newRow("plus") << u"+42"_s << std::optional<qint64>(42);
        QTest::newRow("minus") << u"-42"_s << std::optional<qint64>(-42);
        QTest::newRow("sign alone") << u"-"_s << std::optional<qint64>();
        QTest::newRow("two signs") << u"+-1"_s << std::optional<qint64>();
        QTest::newRow("leading zeros") << u"007"_s << std::optional<qint64>(7);
        QTest::newRow("largest") << u"9223372036854775807"_s << std::optional<qint64>(9223372036854775807);
        QTest::newRow("too large") << u"9223372036854775808"_s << std::optional<qint64>();
        QTest::newRow("smallest") << u"-9223372036854775808"_s
                                  << std::optional<qint64>(std::numeric_limits<qint64>::min());
        QTest::newRow("other digits") << u"١٢"_s << std::optional<qint64>();
    }
    void numericServiceIdsAreDecimalTexts() {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, value);
        // QJsonDocument writes the text as a correctly escaped JSON string. Compact output is
        // {"v":"..."}; mid(5) drops the five characters {"v": and chopped(1) drops the closing
        // brace. Example: "007" yields {"v":"007"} and leaves "007" with its quotes.
        const QByteArray json =
            "\"services\":{\"tmdb\":" +
            QJsonDocument(QJsonObject{{u"v"_s, text}}).toJson(QJsonDocument::Compact).mid(5).chopped(1) + "}";
        const VxSource s = source(json);
        // Even when the id text does not parse, the services block itself is still present.
        QVERIFY(s.services());
        QCOMPARE(s.services()->tmdb(), value);
    }

    // Text ids are kept verbatim, trakt's text "1" is read as the integer 1, and an empty services
    // object still counts as present.
    void servicesKeepTextsAndEncodeNumbers() {
        const VxSource s = source(
            "\"services\":{\"imdb\":\"tt4455662\",\"slug\":\"a-b\",\"trakt_with_type\":\"movie:1\",\"trakt\":\"1\"}");
        QCOMPARE(s.services()->imdb(), u"tt4455662"_s);
        QCOMPARE(s.services()->trakt_with_type(), u"movie:1"_s);
        QCOMPARE(s.services()->trakt(), 1);
        const QByteArray json2 = "\"services\":{}";
        QVERIFY(source(json2).services().has_value());

        // The constructor takes the services positionally, and only the third and fifth are set
        // here. Encoding leaves out the absent ones and writes tmdb as a JSON number, although
        // decoding requires it as text.
        const VxSupportedServices services(std::nullopt, std::nullopt, 5, std::nullopt, u"tt1"_s, std::nullopt,
                                           std::nullopt, std::nullopt);
        const QByteArray json3 = R"({"tmdb":5,"imdb":"tt1"})";
        QCOMPARE(platform::encodeJson(services), QByteArray(json3));
        QCOMPARE(platform::encodeJson(VxSupportedServices::empty()), QByteArray("{}"));
    }

    // The trailer is the first video whose type is exactly "trailer", that has a url, and whose
    // url contains lower-case "youtube". Both matches are case-sensitive. The url is returned as
    // raw text, so no scheme is needed.
    void trailerIsTheFirstYoutubeTrailer_data() {
        QTest::addColumn<QByteArray>("videos");
        QTest::addColumn<QString>("trailer"); // empty: none
        QTest::newRow("scheme-less youtube url")
            << QByteArray(R"([{"type":"trailer","url":"www.youtube.com/watch?v=1"}])")
            << u"www.youtube.com/watch?v=1"_s;
        QTest::newRow("type with a capital")
            << QByteArray("[{\"type\":\"Trailer\",\"url\":\"https://youtube.com/1\"}]") << u""_s;
        QTest::newRow("second trailer has youtube")
            << QByteArray("[{\"type\":\"trailer\",\"url\":\"https://vimeo.com/"
                          "1\"},{\"type\":\"trailer\",\"url\":\"https://youtube.com/2\"}]")
            << u"https://youtube.com/2"_s;
        QTest::newRow("trailer without url skipped")
            << QByteArray(R"([{"type":"trailer"},{"type":"trailer","url":"youtube/3"}])") << u"youtube/3"_s;
        QTest::newRow("other type never picked")
            << QByteArray("[{\"type\":\"clip\",\"url\":\"https://youtube.com/1\"}]") << u""_s;
        QTest::newRow("youtube in capitals")
            << QByteArray("[{\"type\":\"trailer\",\"url\":\"https://YOUTUBE.com/1\"}]") << u""_s;
    }
    void trailerIsTheFirstYoutubeTrailer() {
        QFETCH(QByteArray, videos);
        QFETCH(QString, trailer);
        const QByteArray json4 = "\"videos\":";
        // value_or maps "no trailer" to the empty string that the table uses for it.
        QCOMPARE(source(json4 + videos).trailerURL().value_or(QString()), trailer);
    }

    // A trailer key inside info_labels is not consulted; only the videos list supplies the
    // trailer.
    void labelsTrailerIsNeverTheTrailer() {
        const auto s = platform::decodeJsonOrThrow<VxSource>(
            "{\"info_labels\":{\"mediatype\":\"movie\",\"trailer\":\"https://youtube.com/x\"}}");
        QVERIFY(!s.trailerURL());
    }

    // Encoding follows a fixed key list rather than the input order. Empty lists are written even
    // when the input lacked them, and absent optionals are omitted.
    void sourceEncodesInKeyListOrder() {
        const VxSource s = source("\"play_count\":3,\"budget\":0,\"cast\":[],\"root_parent\":\"p\"");
        QCOMPARE(
            platform::encodeJson(s),
            QByteArray(R"({"cast":[],"videos":[],"budget":0,"root_parent":"p","info_labels":{"mediatype":"movie"},)"
                       "\"i18n_info_labels\":[],\"play_count\":3}"));
    }

    // count is the only required key and must be a whole number. Entries of a language map must be
    // non-null strings, while an empty object in items is accepted.
    void availability_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error"); // empty: decodes
        QTest::newRow("count only") << QByteArray(R"({"count":0})") << u""_s;
        QTest::newRow("count as text") << QByteArray(R"({"count":"3"})")
                                       << u"count: expected a whole number but found a string"_s;
        QTest::newRow("fractional count")
            << QByteArray(R"({"count":3.5})") << u"count: expected a whole number but found a number 3.5"_s;
        QTest::newRow("null in a map") << QByteArray(R"({"count":1,"languages":{"audio":{"map":["cs",null]}}})")
                                       << u"languages.audio.map[1]: expected a string but found null"_s;
        QTest::newRow("items entry empty")
            << QByteArray(R"({"count":1,"languages":{"audio":{"items":[{}]}}})") << u""_s;
    }
    void availability() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        const auto result = platform::decodeJson<VxAvailableStreams>(json);
        QCOMPARE(result.ok() ? QString() : result.error().description(), error);
    }

    // Absent and empty lists are kept apart. audio.items stays absent, while the empty subtitles
    // lists stay present. Encoding reproduces exactly the input's set of keys.
    void availabilityKeepsEmptyAndAbsentApart() {
        const auto a = platform::decodeJsonOrThrow<VxAvailableStreams>(
            R"({"count":4,"languages":{"audio":{"map":["sk","cs"]},"subtitles":{"map":[],"items":[]}}})");
        QCOMPARE(a.count(), 4);
        QCOMPARE(a.languages()->audio()->map(), (QStringList{u"sk"_s, u"cs"_s}));
        QVERIFY(!a.languages()->audio()->items());
        QVERIFY(a.languages()->subtitles()->map()->isEmpty());
        QVERIFY(a.languages()->subtitles()->items()->isEmpty());
        QCOMPARE(
            platform::encodeJson(a),
            QByteArray(R"({"count":4,"languages":{"audio":{"map":["sk","cs"]},"subtitles":{"map":[],"items":[]}}})"));
    }

    void ratingPercentage_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("percentage");
        QTest::newRow("7.5") << QByteArray(R"({"rating":7.5})") << u"75 %"_s;
        QTest::newRow("7.49 truncates") << QByteArray(R"({"rating":7.49})") << u"74 %"_s;
        QTest::newRow("6.99 truncates") << QByteArray(R"({"rating":6.99})") << u"69 %"_s;
        QTest::newRow("10") << QByteArray(R"({"rating":10})") << u"100 %"_s;
        QTest::newRow("0") << QByteArray(R"({"rating":0})") << u"0 %"_s;
        QTest::newRow("-0.05 towards zero") << QByteArray(R"({"rating":-0.05})") << u"0 %"_s;
        QTest::newRow("-1.25") << QByteArray(R"({"rating":-1.25})") << u"-12 %"_s;
        QTest::newRow("votes change nothing") << QByteArray(R"({"rating":8,"votes":1200})") << u"80 %"_s;
        QTest::newRow("no rating") << QByteArray("{}") << u"??"_s;
        QTest::newRow("largest that fits") << QByteArray(R"({"rating":9.2e17})") << u"9200000000000000000 %"_s;
        QTest::newRow("smallest that fits")
            << QByteArray(R"({"rating":-922337203685477580.8})") << u"-9223372036854775808 %"_s;
        QTest::newRow("beyond 64 bits") << QByteArray(R"({"rating":1e18})") << u"??"_s;
        QTest::newRow("below 64 bits") << QByteArray(R"({"rating":-1e18})") << u"??"_s;
        QTest::newRow("tenfold is infinite") << QByteArray(R"({"rating":1.7e308})") << u"??"_s;
    }
    void ratingPercentage() {
        QFETCH(QByteArray, json);
        QFETCH(QString, percentage);
        QCOMPARE(platform::decodeJsonOrThrow<VxRating>(json).percentage(), percentage);
    }

    void ratingsMapHasFourServices() {
        const auto none = platform::decodeJsonOrThrow<VxRatings>(R"({"tvdb":{"rating":1},"fanart":{"rating":2}})");
        QVERIFY(none.ratings().isEmpty());
        QVERIFY(!none.primaryRatingTitle());
        QCOMPARE(none.allRatingsTitle(), u""_s);

        const auto empty = platform::decodeJsonOrThrow<VxRatings>(R"({"csfd":{}})");
        QCOMPARE(empty.ratings().keys(), QStringList{u"CSFD"_s});
        QCOMPARE(empty.allRatingsTitle(), u"CSFD: ??"_s);
        QCOMPARE(empty.primaryRatingTitle(), u"??"_s);

        const auto all = platform::decodeJsonOrThrow<VxRatings>(
            R"({"csfd":{"rating":7.5},"imdb":{"rating":8.1},"trakt":{},"tmdb":{},"tvdb":{},"fanart":{}})");
        QCOMPARE(QSet<QString>(all.ratings().keyBegin(), all.ratings().keyEnd()),
                 (QSet<QString>{u"CSFD"_s, u"IMDB"_s, u"TRAKT"_s, u"TMDB"_s}));

        const auto two = platform::decodeJsonOrThrow<VxRatings>(R"({"csfd":{"rating":7.5},"imdb":{"rating":8.1}})");
        const QString title = two.allRatingsTitle();
        QVERIFY2(title == u"CSFD: 75 %, IMDB: 81 %"_s || title == u"IMDB: 81 %, CSFD: 75 %"_s, qPrintable(title));
        QVERIFY(two.primaryRatingTitle() == u"75 %"_s || two.primaryRatingTitle() == u"81 %"_s);
    }

    // A rating as text, fractional votes and a bare number instead of an object all fail decoding.
    // A null service decodes as absent and is left out when encoding.
    void ratingsRefuseWrongTypes() {
        const QByteArray json5 = R"({"csfd":{"rating":"7"}})";
        QVERIFY(!platform::decodeJson<VxRatings>(json5).ok());
        const QByteArray json6 = R"({"csfd":{"votes":1.5}})";
        QVERIFY(!platform::decodeJson<VxRatings>(json6).ok());
        const QByteArray json7 = R"({"imdb":8})";
        QVERIFY(!platform::decodeJson<VxRatings>(json7).ok());
        const QByteArray json8 = R"({"imdb":{"votes":3},"tvdb":null})";
        const QByteArray json9 = R"({"imdb":{"votes":3}})";
        QCOMPARE(platform::encodeJson(platform::decodeJsonOrThrow<VxRatings>(json8)), QByteArray(json9));
    }

    // An integer aspect is read as a double and written back as 2. Null channels give an empty
    // optional, and channels as text fail. audio must be an object, not a list. An empty subtitles
    // object has no language.
    void streamSummary() {
        const auto v = platform::decodeJsonOrThrow<VxStreamInfo>(
            R"({"video":{"width":1920,"height":1080,"codec":"H264","aspect":2,"duration":477.952}})");
        QVERIFY(!v.audio() && !v.subtitles());
        QCOMPARE(v.video()->aspect(), 2.0);
        QCOMPARE(v.video()->duration(), 477.952);
        QCOMPARE(platform::encodeJson(v),
                 QByteArray(R"({"video":{"width":1920,"height":1080,"codec":"H264","aspect":2,"duration":477.952}})"));
        const QByteArray json10 = R"({"audio":{"channels":null}})";
        QVERIFY(!platform::decodeJsonOrThrow<VxStreamInfo>(json10).audio()->channels());
        const QByteArray json11 = R"({"audio":{"channels":"6"}})";
        QVERIFY(!platform::decodeJson<VxStreamInfo>(json11).ok());
        const QByteArray json12 = R"({"audio":[]})";
        QVERIFY(!platform::decodeJson<VxStreamInfo>(json12).ok());
        const QByteArray json13 = R"({"subtitles":{}})";
        QVERIFY(!platform::decodeJsonOrThrow<VxStreamInfo>(json13).subtitles()->language());
    }

    // Each artwork field is optional: null gives none, an empty string gives a present but empty
    // value, and unknown keys are ignored. Decoding takes plain strings, but encoding writes each
    // field as an object with a urlString key.
    void artworkWrapsPlainTexts() {
        const auto nulls = platform::decodeJsonOrThrow<VxArt>(
            R"({"poster":null,"fanart":null,"banner":null,"thumb":null,"clearart":null,"clearlogo":null,"landscape":null,"icon":null})");
        QVERIFY(!nulls.poster() && !nulls.fanart() && !nulls.banner() && !nulls.thumb());
        QVERIFY(!nulls.clearart() && !nulls.clearlogo() && !nulls.landscape() && !nulls.icon());

        const auto art = platform::decodeJsonOrThrow<VxArt>("{\"poster\":\"\",\"banner\":\"https://b\",\"extra\":1}");
        QVERIFY(art.poster() && art.poster()->isEmpty());
        QCOMPARE(art.banner()->urlString(), u"https://b"_s);
        const QByteArray json14 = "{\"poster\":{\"urlString\":\"\"},\"banner\":{\"urlString\":\"https://b\"}}";
        QCOMPARE(platform::encodeJson(art), QByteArray(json14));
        const auto wrong = platform::decodeJson<VxArt>(R"({"poster":1})");
        // The error names the artwork key and quotes the number found.
        QCOMPARE(wrong.error().description(), u"poster: expected a string but found a number 1"_s);
    }

    // Equality and hashing use the name only, so role, order and thumbnail are ignored. Two
    // entries with no name are equal to each other but not to a named one. A thumbnail decodes
    // from a string; an object for it fails.
    void castComparesByName() {
        const auto cast = platform::decodeJsonOrThrow<QList<VxCast>>(
            R"([{"name":"Eva","role":"Mirka","order":1},{"name":"Eva","role":"Jana","thumbnail":"t"},{},{"role":"x"}])");
        QCOMPARE(cast[0], cast[1]);
        QCOMPARE(qHash(cast[0]), qHash(cast[1]));
        QCOMPARE(cast[2], cast[3]);
        QCOMPARE(qHash(cast[2]), qHash(cast[3]));
        QVERIFY(!(cast[0] == cast[2]));
        QVERIFY(!cast[0].thumbnail() && !cast[1].order());
        QCOMPARE(cast[1].thumbnail()->urlString(), u"t"_s);
        const QByteArray json15 = R"({"order":"1"})";
        QVERIFY(!platform::decodeJson<VxCast>(json15).ok());
        const QByteArray json16 = R"({"thumbnail":{}})";
        QVERIFY(!platform::decodeJson<VxCast>(json16).ok());
        QCOMPARE(VxCast::mock().role(), u"Main actor"_s);
        QVERIFY(!VxCast::mock().thumbnail() && !VxCast::mock().order());
        // The arguments are name, role, thumbnail and order. The absent role is omitted, and the
        // thumbnail is written as an object.
        QCOMPARE(platform::encodeJson(VxCast(u"A"_s, std::nullopt, u"t"_s, 2)),
                 QByteArray(R"({"name":"A","thumbnail":{"urlString":"t"},"order":2})"));
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
