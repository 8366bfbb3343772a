// The music objects: the parser's reading rules, colours and seasons, equality by image id, and the
// language and season operations on image lists.

#include "fanart_client/FanartImageCollections.h"
#include "fanart_client/FanartParser.h"

#include <QTest>

using namespace FanArtKit;

namespace {

// JSON written with single quotes, which keeps the tables readable.
QByteArray j(const char *json) {
    // Every single quote becomes a double quote, values included, so a table string can never hold
    // a literal quote; for example {'id': '1'} becomes {"id": "1"}.
    return QByteArray(json).replace('\'', '"');
}

// Keeps the document alive for the views the parser reads.
struct Parsed {
    // The document is stored by value so the object that object() hands out keeps reading from
    // memory this struct owns.
    explicit Parsed(const QByteArray &json) : document(json) {}
    platform::JsonObject object() const { return document.root().toObject(); }
    platform::JsonDocument document;
};

std::shared_ptr<const MusicArtistArt> artist(const QByteArray &json) {
    // The temporary Parsed lives until the end of this full expression, which covers the whole
    // parseMusicArtist call.
    return FanartParser().parseMusicArtist(Parsed(json).object());
}

// One image object parsed as the first entry of an artist's backgrounds.
std::shared_ptr<const FanartBasicImage> image(const QByteArray &members) {
    // The members are wrapped as the only element of an artistbackground list, so 'id': '123'
    // becomes {"artistbackground": [{"id": "123"}]}.
    const auto parsed = artist(j("{'artistbackground': [{") + members + "}]}");
    // Gives nullptr when the parser yields no background list, so callers that only dereference
    // rely on the single element being an object.
    return parsed->backgrounds() ? parsed->backgrounds()->first() : nullptr;
}

// The helper takes season before language, while create takes language before season; only the id
// of the first argument is set.
std::shared_ptr<const FanartSeasonImage> seasonImage(std::optional<qint64> id, std::optional<QString> season,
                                                     std::optional<QString> language = QStringLiteral("en")) {
    return FanartSeasonImage::create({id, std::nullopt, std::nullopt}, std::move(language), std::move(season));
}

// An image without a season shows as "-", the same marker the sortingBySeason rows use, so sorted
// lists compare as plain string lists.
QStringList seasonsOf(const QList<std::shared_ptr<const FanartSeasonImage>> &images) {
    QStringList seasons;
    for (const auto &image : images)
        seasons.append(image->season().value_or(QStringLiteral("-")));
    return seasons;
}

} // namespace

class TestFanartMusic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // "id", "likes", "disc_number" and "size" are whole numbers written as JSON strings.
    void integerFields_data() {
        // Each row is spliced in as the raw JSON value of "likes", so rows can also be numbers,
        // null or booleans.
        QTest::addColumn<QByteArray>("value"); // the JSON value of "likes"
        QTest::addColumn<std::optional<qint64>>("likes");
        // Accepted rows show an optional sign and leading zeros are allowed, and the range reaches
        // both qint64 limits exactly.
        QTest::newRow("digits") << j("'7'") << std::optional<qint64>(7);
        QTest::newRow("plus sign") << j("'+5'") << std::optional<qint64>(5);
        QTest::newRow("minus sign") << j("'-5'") << std::optional<qint64>(-5);
        QTest::newRow("leading zeros") << j("'007'") << std::optional<qint64>(7);
        QTest::newRow("largest") << j("'9223372036854775807'")
                                 << std::optional<qint64>(std::numeric_limits<qint64>::max());
        QTest::newRow("smallest") << j("'-9223372036854775808'")
                                  << std::optional<qint64>(std::numeric_limits<qint64>::min());
        // One past either limit gives no value instead of wrapping around.
        QTest::newRow("past the largest") << j("'9223372036854775808'") << std::optional<qint64>();
        QTest::newRow("past the smallest") << j("'-9223372036854775809'") << std::optional<qint64>();
        // A bare JSON number is refused: only a JSON string holding the digits counts.
        QTest::newRow("JSON number") << QByteArray("7") << std::optional<qint64>();
        QTest::newRow("letters after digits") << j("'12a'") << std::optional<qint64>();
        QTest::newRow("empty text") << j("''") << std::optional<qint64>();
        QTest::newRow("sign only") << j("'-'") << std::optional<qint64>();
        // Text around the digits, even one leading blank, makes the whole value unusable.
        QTest::newRow("blank around") << j("' 7'") << std::optional<qint64>();
        QTest::newRow("decimal point") << j("'7.0'") << std::optional<qint64>();
        QTest::newRow("other digits") << j("'\u0663'") << std::optional<qint64>();
        QTest::newRow("null") << QByteArray("null") << std::optional<qint64>();
        QTest::newRow("boolean") << QByteArray("true") << std::optional<qint64>();
    }
    void integerFields() {
        QFETCH(QByteArray, value);
        QFETCH(std::optional<qint64>, likes);
        // The id member sits before likes so each row also shows a bad likes value leaves a good
        // id intact.
        const auto parsed = image(j("'id': '123', 'likes': ") + value);
        QVERIFY(parsed);
        QCOMPARE(parsed->likes(), likes);
        QCOMPARE(parsed->imageID(), std::optional<qint64>(123)); // one unusable member never stops the others
    }

    void imageFields() {
        const auto full = image(j("'id': '123', 'url': 'https://img.example/a.png', 'likes': '7'"));
        QCOMPARE(full->imageID(), std::optional<qint64>(123));
        QCOMPARE(full->url(), std::optional(QUrl(QStringLiteral("https://img.example/a.png"))));
        QCOMPARE(full->likes(), std::optional<qint64>(7));
        // Same rule as likes: an id written as a JSON number gives no id, yet the image object
        // itself still exists.
        QVERIFY(!image(j("'id': 123"))->imageID());
        // Text that is not a usable URL, an empty string and a non-string all leave url empty.
        QVERIFY(!image(j("'url': 'not a url'"))->url());
        QVERIFY(!image(j("'url': ''"))->url());
        QVERIFY(!image(j("'url': 5"))->url());
    }

    void listFields() {
        // Each key shows a different shape: an empty list, a list with a non-object element, a
        // proper list, a bare object instead of a list, and null.
        const auto parsed = artist(j("{"
                                     "'name': 'N', 'mbid_id': 7,"
                                     "'artistthumb': [],"
                                     "'artistbackground': [{'id': '1'}, 'not an object'],"
                                     "'musiclogo': [{'id': '2'}, {'id': '3'}],"
                                     "'hdmusiclogo': {'id': '4'},"
                                     "'musicbanner': null}"));
        QCOMPARE(parsed->name(), std::optional<QString>(QStringLiteral("N")));
        // mbid_id written as a number gives no music id, unlike the string form parseMusicAlbum
        // accepts below.
        QVERIFY(!parsed->musicID());
        QVERIFY(!parsed->thumbnails());  // empty: absent, not empty
        QVERIFY(!parsed->backgrounds()); // one element not an object: the whole list absent
        // Both logo objects are kept, in the order written.
        QCOMPARE(parsed->logos()->size(), 2);
        QCOMPARE(parsed->logos()->at(1)->imageID(), std::optional<qint64>(3));
        // A single object where a list is expected gives no list at all.
        QVERIFY(!parsed->logosHD());
        QVERIFY(!parsed->banners());
        // A missing albums key also gives no albums.
        QVERIFY(!parsed->albums());
    }

    void emptyObjectsGiveEmptyObjects() {
        // No quotes to convert, so the raw text is passed without j.
        const auto empty = artist("{}");
        QVERIFY(empty);
        QVERIFY(!empty->name() && !empty->backgrounds() && !empty->albums());
        const auto label = FanartParser().parseMusicLabel(Parsed("{}").object());
        QVERIFY(label && !label->labels() && !label->musicID());
    }

    void albums() {
        // Both an empty object and an array give no albums; only a non-empty object keyed by album
        // id yields entries.
        QVERIFY(!artist(j("{'albums': {}}"))->albums());
        QVERIFY(!artist(j("{'albums': []}"))->albums());
        // The test expects the albums in the written order, b-2 before a-1, not sorted by key, and
        // the string value under 'skipped' is dropped.
        const auto parsed = artist(
            j("{'albums': {"
              "'b-2': {'albumcover': [{'id': '10'}], 'cdart': [{'id': '11', 'disc_number': '2', 'size': '1000'}]},"
              "'skipped': 'not an album',"
              "'a-1': {'cdart': []}}}"));
        QVERIFY(parsed->albums());
        const AlbumArts &albums = *parsed->albums();
        QCOMPARE(albums.size(), 2);
        QCOMPARE(albums[0]->albumID(), std::optional<QString>(QStringLiteral("b-2")));
        QCOMPARE(albums[0]->covers()->first()->imageID(), std::optional<qint64>(10));
        QCOMPARE(albums[0]->artCD()->first()->discNumber(), std::optional<qint64>(2));
        QCOMPARE(albums[0]->artCD()->first()->size(), std::optional<qint64>(1000));
        QCOMPARE(albums[1]->albumID(), std::optional<QString>(QStringLiteral("a-1")));
        // An album whose only list is empty is still listed, but with every image list absent.
        QVERIFY(!albums[1]->artCD() && !albums[1]->covers());

        // Here mbid_id is a string and is read as the music id; the albums object has the same
        // shape as in an artist.
        const auto album = FanartParser().parseMusicAlbum(
            Parsed(j("{'name': 'A', 'mbid_id': 'm', 'albums': {'m': {'albumcover': [{'id': '1'}]}}}")).object());
        QCOMPARE(album->musicID(), std::optional<QString>(QStringLiteral("m")));
        QCOMPARE(album->albums()->size(), 1);
    }

    void labelColours_data() {
        QTest::addColumn<QByteArray>("colour");
        QTest::addColumn<std::optional<QColor>>("color");
        // Expected colours are RGB fractions, for example brown is 0.6, 0.4, 0.2.
        QTest::newRow("red") << j("'red'") << std::optional(QColor::fromRgbF(1, 0, 0));
        QTest::newRow("brown") << j("'brown'") << std::optional(QColor::fromRgbF(0.6f, 0.4f, 0.2f));
        QTest::newRow("gray") << j("'gray'") << std::optional(QColor::fromRgbF(0.5f, 0.5f, 0.5f));
        // Colour names are matched case-sensitively and by exact spelling, so 'Red' and 'grey'
        // give no colour.
        QTest::newRow("capital") << j("'Red'") << std::optional<QColor>();
        QTest::newRow("grey") << j("'grey'") << std::optional<QColor>();
        QTest::newRow("not text") << QByteArray("1") << std::optional<QColor>();
    }
    void labelColours() {
        QFETCH(QByteArray, colour);
        QFETCH(std::optional<QColor>, color);
        const auto label = FanartParser().parseMusicLabel(
            Parsed(j("{'name': 'L', 'id': 'l-1', 'musiclabel': [{'id': '1', 'colour': ") + colour + "}]}").object());
        QCOMPARE(label->musicID(), std::optional<QString>(QStringLiteral("l-1")));
        QCOMPARE(label->labels()->first()->color(), color);
    }

    void allSeasons() {
        // Only the exact lowercase text "all" marks an image as valid for every season.
        QVERIFY(seasonImage(1, QStringLiteral("all"))->validForAllSeasons());
        QVERIFY(!seasonImage(1, QStringLiteral("ALL"))->validForAllSeasons());
        QVERIFY(!seasonImage(1, std::nullopt)->validForAllSeasons());
    }

    void imagesAreEqualByIdentifierOnly() {
        // Same id 5 with different url and likes still compares equal.
        const auto a = image(j("'id': '5', 'url': 'https://a/1.png', 'likes': '1'"));
        const auto b = image(j("'id': '5', 'url': 'https://a/2.png'"));
        QVERIFY(*a == *b);
        // Two images that both lack an id compare equal, whatever else differs.
        QVERIFY(*image(j("'url': 'https://a/1.png'")) == *image(j("'likes': '3'")));
        // An image with an id never equals one without.
        QVERIFY(!(*a == *image(j("'url': 'https://a/1.png'"))));
        QVERIFY(!(*a == *image(j("'id': '6'"))));
        // The kind of image plays no part.
        const auto cd = FanartParser().parseCDImage(Parsed(j("{'id': '5', 'disc_number': '1'}")).object());
        QVERIFY(*a == *cd);
        QVERIFY(*seasonImage(5, QStringLiteral("1")) == *a);
    }

    void languages() {
        const QList<std::shared_ptr<const FanartImage>> images{FanartImage::create({1, {}, {}}, QStringLiteral("en")),
                                                               FanartImage::create({2, {}, {}}, QStringLiteral("de")),
                                                               FanartImage::create({3, {}, {}}, QStringLiteral("en")),
                                                               FanartImage::create({4, {}, {}}, std::nullopt),
                                                               FanartImage::create({5, {}, {}}, QStringLiteral("EN"))};
        // Each language appears once, images without one are skipped, and the order matches plain
        // text comparison, so "EN" comes before "de".
        QCOMPARE(languagesAvailables(images), QStringList({"EN", "de", "en"}));
        QCOMPARE(languagesAvailables(QList<std::shared_ptr<const FanartImage>>()), QStringList());
        // Matching is exact and case-sensitive, so the "EN" image is left out, and input order is
        // kept.
        const auto english = filterImagesByLanguage(images, QStringLiteral("en"));
        QCOMPARE(english.size(), 2);
        QCOMPARE(english[0]->imageID(), std::optional<qint64>(1));
        QCOMPARE(english[1]->imageID(), std::optional<qint64>(3));
        // Season and disc images are language images too.
        const QList<std::shared_ptr<const FanartDiscImage>> discs{
            FanartDiscImage::create({1, {}, {}}, QStringLiteral("cs"), 1, QStringLiteral("dvd"))};
        // The same function accepts a list of disc images.
        QCOMPARE(languagesAvailables(discs), QStringList({"cs"}));
    }

    void seasons() {
        const QList<std::shared_ptr<const FanartSeasonImage>> images{
            seasonImage(1, QStringLiteral("2")), seasonImage(2, QStringLiteral("10")),
            seasonImage(3, QStringLiteral("all")), seasonImage(4, QStringLiteral("1")),
            seasonImage(5, QStringLiteral("2"))};
        // Seasons are distinct and ordered as text, so "10" comes before "2".
        QCOMPARE(seasonAvailables(images), QStringList({"1", "10", "2", "all"}));
        const auto first = filterImagesBySeason(images, QStringLiteral("1"));
        QCOMPARE(first.size(), 1); // "all" images are not added
        QCOMPARE(first[0]->imageID(), std::optional<qint64>(4));
        // A season no image has gives an empty list rather than falling back to "all" images.
        QCOMPARE(filterImagesBySeason(images, QStringLiteral("3")).size(), 0);
    }

    void sortingBySeason_data() {
        QTest::addColumn<QStringList>("seasons"); // "-": no season
        QTest::addColumn<QStringList>("sorted");
        // Rows expect text order, not numeric, and images without a season at the end.
        QTest::newRow("text order") << QStringList{"2", "10", "1"} << QStringList{"1", "10", "2"};
        QTest::newRow("all after digits") << QStringList{"all", "3", "Specials"} << QStringList{"3", "Specials", "all"};
        QTest::newRow("without a season last") << QStringList{"-", "2", "1"} << QStringList{"1", "2", "-"};
        QTest::newRow("empty") << QStringList{} << QStringList{};
    }
    void sortingBySeason() {
        QFETCH(QStringList, seasons);
        QFETCH(QStringList, sorted);
        QList<std::shared_ptr<const FanartSeasonImage>> images;
        for (const QString &season : seasons)
            images.append(
                seasonImage(images.size(), season == QLatin1String("-") ? std::nullopt : std::optional(season)));
        // The returned list and the in-place sort are checked against the same expected seasons.
        QCOMPARE(seasonsOf(sortBySeason(images)), sorted);
        sortInPlaceBySeason(images);
        QCOMPARE(seasonsOf(images), sorted);
    }

    void equalSeasonsKeepTheirOrder() {
        QList<std::shared_ptr<const FanartSeasonImage>> images{seasonImage(1, QStringLiteral("2")),
                                                               seasonImage(2, QStringLiteral("1")),
                                                               seasonImage(3, QStringLiteral("2"))};
        // Seasons "2", "1", "2" sort to ids 2, 1, 3: the two images of season "2" keep their
        // original relative order.
        sortInPlaceBySeason(images);
        QCOMPARE(images[1]->imageID(), std::optional<qint64>(1));
        QCOMPARE(images[2]->imageID(), std::optional<qint64>(3));
    }
};

// Runs the tests without a GUI application; the generated moc file is included because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestFanartMusic)
#include "tst_fanart_music.moc"
