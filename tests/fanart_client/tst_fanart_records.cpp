// The movie and TV records: what decodes, what fails as a whole, and what encoding writes back.

#include "fanart_client/FanArtMovie.h"
#include "fanart_client/FanArtTVShow.h"

#include <QTest>

using namespace FanArtKit;

namespace {

// JSON written with single quotes, which keeps the tables readable.
QByteArray j(const char *json) {
    // Every single quote becomes a double quote, so no string in these tables can hold an
    // apostrophe.
    return QByteArray(json).replace('\'', '"');
}

// The answer decoded as `kind` and encoded again, which shows exactly which fields came through
// (absent ones are left out, empty lists stay []); empty when decoding fails.
QByteArray roundTrip(const QString &kind, const QByteArray &json) {
    // Generic over each decode result: a failed result gives an empty QByteArray, which the rows
    // use to mean the whole answer failed, so no successful round trip can ever encode to nothing.
    const auto again = [](const auto &decoded) {
        return decoded ? platform::encodeJson(decoded.value()) : QByteArray();
    };
    // The kind text picks the decoded type; the two latest kinds decode a top-level array rather
    // than an object.
    if (kind == QLatin1String("movie"))
        return again(platform::decodeJson<FanArtMovie>(json));
    if (kind == QLatin1String("tv"))
        return again(platform::decodeJson<FanArtTVShow>(json));
    if (kind == QLatin1String("latestMovies"))
        return again(platform::decodeJson<QList<FanArtLatestMovie>>(json));
    if (kind == QLatin1String("latestShows"))
        return again(platform::decodeJson<QList<FanArtLatestTVShow>>(json));
    // qFatal ends the process, so a mistyped kind in a row stops the run instead of comparing as a
    // failure.
    qFatal("unknown record kind");
}

} // namespace

class TestFanartRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodeAndEncode_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("json");
        // The encoder writes no whitespace, so the expected bytes are compact JSON.
        QTest::addColumn<QByteArray>("encoded"); // empty: the whole answer fails

        QTest::newRow("empty object: every field absent") << "movie" << QByteArray("{}") << QByteArray("{}");
        QTest::newRow("empty TV object") << "tv" << QByteArray("{}") << QByteArray("{}");
        QTest::newRow("null list is absent, empty array is an empty list")
            << "movie" << j("{'movielogo': null, 'moviethumb': []}") << j("{'moviethumb':[]}");
        QTest::newRow("image with only url") << "movie" << j("{'movieposter': [{'url': 'https://a/p.png'}]}")
                                             << j("{'movieposter':[{'url':'https://a/p.png'}]}");
        // The expected bytes follow the encoder's field order, not the input's: name is written
        // before tmdbID and lang before likes. The leading zero of '0550' survives because the
        // value is never read as a number.
        QTest::newRow("scalars stay text, empty text included")
            << "movie" << j("{'tmdbID': '0550', 'name': '', 'moviebanner': [{'likes': '7', 'lang': '00'}]}")
            << j("{'name':'','tmdbID':'0550','moviebanner':[{'lang':'00','likes':'7'}]}");
        // The unknown key 'x' is dropped even though its value is a number, so type checks apply
        // only to known keys.
        QTest::newRow("disc entries carry disc and discType")
            << "movie" << j("{'moviedisc': [{'id': '1', 'disc': '2', 'discType': 'bluray', 'x': 5}]}")
            << j("{'moviedisc':[{'id':'1','disc':'2','discType':'bluray'}]}");
        // Keys are compared byte for byte: 'imdbid' is not imdbID, so only name comes through.
        QTest::newRow("other letter case or underscores match no key")
            << "movie" << j("{'tmdb_id': '550', 'TMDBID': '550', 'imdbid': 'tt1', 'name': 'N'}") << j("{'name':'N'}");
        QTest::newRow("season stays text")
            << "tv" << j("{'seasonposter': [{'season': 'all'}]}") << j("{'seasonposter':[{'season':'all'}]}");
        QTest::newRow("the list order is kept") << "tv" << j("{'tvposter': [{'id': 'b'}, {'id': 'a'}, {'id': 'c'}]}")
                                                << j("{'tvposter':[{'id':'b'},{'id':'a'},{'id':'c'}]}");
        // The input order name, tmdbID, newImages comes back as tmdbID, name, newImages, the
        // record's own field order.
        QTest::newRow("latest movies read in their own order")
            << "latestMovies" << j("[{'name': 'N', 'tmdbID': '1', 'newImages': '2'}]")
            << j("[{'tmdbID':'1','name':'N','newImages':'2'}]");
        QTest::newRow("latest empty array is an empty list") << "latestShows" << QByteArray("[]") << QByteArray("[]");

        // Any value of another type fails the whole answer.
        QTest::newRow("likes as a number") << "movie" << j("{'movieposter': [{'likes': 7}]}") << QByteArray();
        QTest::newRow("season as a number") << "tv" << j("{'seasonthumb': [{'season': 1}]}") << QByteArray();
        QTest::newRow("disc as a number") << "movie" << j("{'moviedisc': [{'disc': 1}]}") << QByteArray();
        QTest::newRow("tmdbID as a number") << "movie" << j("{'tmdbID': 550}") << QByteArray();
        QTest::newRow("name as a boolean") << "tv" << j("{'name': true}") << QByteArray();
        // The first element decodes, yet the bad second one fails the whole list.
        QTest::newRow("newImages as a number") << "latestShows" << j("[{'id': '1'}, {'newImages': 3}]") << QByteArray();
        QTest::newRow("null list element") << "movie" << j("{'moviedisc': [null]}") << QByteArray();
        QTest::newRow("list element not an object") << "tv" << j("{'clearlogo': [{'id': '1'}, 'x']}") << QByteArray();
        QTest::newRow("object where a list is expected")
            << "movie" << j("{'movieposter': {'id': '1'}}") << QByteArray();
        // name and moviethumb decode first, but the bad id in moviebanner still leaves nothing at
        // all.
        QTest::newRow("failure after good fields")
            << "movie" << j("{'name': 'N', 'moviethumb': [{'id': '1'}], 'moviebanner': [{'id': 2}]}") << QByteArray();
        QTest::newRow("latest list as an object") << "latestMovies" << j("{'tmdbID': '1'}") << QByteArray();
        QTest::newRow("record as an array") << "movie" << QByteArray("[]") << QByteArray();
        QTest::newRow("not JSON") << "tv" << QByteArray("<html></html>") << QByteArray();
    }
    void decodeAndEncode() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, encoded);
        // A byte comparison, so field order and spacing matter as much as the values.
        QCOMPARE(roundTrip(kind, json), encoded);
    }

    void decodedFieldsAreReadable() {
        const auto movie = platform::decodeJson<FanArtMovie>(
            j("{'name': 'N', 'imdbID': 'tt1', 'moviedisc': [{'url': 'u', 'discType': 'dvd'}], 'moviethumb': []}"));
        // Guards every value() below; the moviedisc() dereferences rely on that list being present
        // in the input.
        QVERIFY(movie);
        QCOMPARE(movie.value().name(), std::optional<QString>(QStringLiteral("N")));
        QCOMPARE(movie.value().imdbID(), std::optional<QString>(QStringLiteral("tt1")));
        QVERIFY(!movie.value().tmdbID());
        QCOMPARE(movie.value().moviedisc()->size(), 1);
        QCOMPARE(movie.value().moviedisc()->first().discType(), std::optional<QString>(QStringLiteral("dvd")));
        // The disc entry has no id in the input, so id() is an empty optional rather than an empty
        // string.
        QVERIFY(!movie.value().moviedisc()->first().id());
        // An empty array gives a present, empty list, unlike movieart, which is absent.
        QVERIFY(movie.value().moviethumb() && movie.value().moviethumb()->isEmpty());
        QVERIFY(!movie.value().movieart());
    }

    void encodingWritesOnlyPresentFields() {
        const auto movie = platform::decodeJson<FanArtMovie>(j("{'name': 'Only'}"));
        QVERIFY(movie);
        // Only name is present, so nothing else is written, not even null placeholders.
        QCOMPARE(platform::encodeJson(movie.value()), j("{'name':'Only'}"));
    }

    void keyEnumerationsMatchFieldNamesExactly_data() {
        QTest::addColumn<QString>("text");
        // Enum values are compared as ints so the -1 sentinel can stand for no key.
        QTest::addColumn<int>("movieKey"); // -1: no key
        QTest::newRow("first") << "name" << int(FanArtMovie::CodingKeys::name);
        QTest::newRow("camel case") << "tmdbID" << int(FanArtMovie::CodingKeys::tmdbID);
        QTest::newRow("last") << "moviethumb" << int(FanArtMovie::CodingKeys::moviethumb);
        QTest::newRow("underscore") << "tmdb_id" << -1;
        QTest::newRow("other case") << "TmdbID" << -1;
        QTest::newRow("a key of another record") << "thetvdbID" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void keyEnumerationsMatchFieldNamesExactly() {
        QFETCH(QString, text);
        QFETCH(int, movieKey);
        // key() returns an empty optional when no coding key spells exactly this text; the empty
        // string is one such case.
        const std::optional<FanArtMovie::CodingKeys> key = FanArtMovie::codingKeys.key(text);
        QCOMPARE(key ? int(*key) : -1, movieKey);
        // For every matched key, the reverse lookup must give back the same text, so both
        // directions agree.
        if (key)
            QCOMPARE(QString(FanArtMovie::codingKeys.stringValue(*key)), text);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestFanartRecords)
#include "tst_fanart_records.moc"
