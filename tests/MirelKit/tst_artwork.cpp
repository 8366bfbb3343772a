/*
 * Checks how VxSizableImageURL turns a stored image address into a sized one, how the size
 * enumeration and the empty values behave, and what JSON form the two wrappers read and write. The
 * data-driven test passes each row's URL text and size name through fromRawValue and getURL. It
 * then compares the fully encoded result with the expected text, where an empty expected value
 * means no URL is produced. The other two slots check fixed cases and use no data rows.
 */
#include "MirelKit/VxSizableImageURL.h"

#include <QTest>

using namespace MirelKit;
using namespace Qt::StringLiterals;

class TestArtwork : public QObject {
    Q_OBJECT

private slots:
    void urlIsRewrittenPerHostAndSize_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("expected"); // empty: no URL
        // For this host the rows expect a resize step to be inserted after the host as
        // cache/resized/wN, with small giving w180, medium w360 and big w720, and the scheme
        // raised from http to https.
        const QString cdn = u"http://image.pmgstatic.com/files/images/film/posters/1.jpg"_s;
        QTest::newRow("cdn small")
            << cdn << u"small"_s << u"https://image.pmgstatic.com/cache/resized/w180/files/images/film/posters/1.jpg"_s;
        QTest::newRow("cdn medium")
            << cdn << u"medium"_s
            << u"https://image.pmgstatic.com/cache/resized/w360/files/images/film/posters/1.jpg"_s;
        QTest::newRow("cdn big") << cdn << u"big"_s
                                 << u"https://image.pmgstatic.com/cache/resized/w720/files/images/film/posters/1.jpg"_s;
        // A path that is already under cache/resized is expected back exactly as sent, http
        // included, so a resized address is never resized a second time.
        QTest::newRow("cdn already resized stays as sent")
            << u"http://image.pmgstatic.com/cache/resized/w360/files/1.jpg"_s << u"big"_s
            << u"http://image.pmgstatic.com/cache/resized/w360/files/1.jpg"_s;

        // Here the rows expect both the "original" path segment and the same word in the file name
        // to be swapped for the size: small gives w200, medium gives w500, and big keeps original.
        const QString tmdb = u"http://image.tmdb.org/t/p/original/originalPoster.jpg"_s;
        QTest::newRow("tmdb small") << tmdb << u"small"_s << u"https://image.tmdb.org/t/p/w200/w200Poster.jpg"_s;
        QTest::newRow("tmdb medium") << tmdb << u"medium"_s << u"https://image.tmdb.org/t/p/w500/w500Poster.jpg"_s;
        QTest::newRow("tmdb big") << tmdb << u"big"_s << u"https://image.tmdb.org/t/p/original/originalPoster.jpg"_s;
        // With no "original" in the path there is nothing to swap, so only the scheme changes and
        // w92 stays.
        QTest::newRow("tmdb without original: scheme only")
            << u"http://image.tmdb.org/t/p/w92/x.jpg"_s << u"small"_s << u"https://image.tmdb.org/t/p/w92/x.jpg"_s;
        QTest::newRow("no scheme") << u"//image.tmdb.org/t/p/original/x.jpg"_s << u"medium"_s
                                   << u"https://image.tmdb.org/t/p/w500/x.jpg"_s;
        // Userinfo, port, percent escapes and fragment must all survive the rewrite. Comparing in
        // FullyEncoded form keeps %20 escaped on both sides.
        QTest::newRow("user, port, escapes and fragment kept")
            << u"http://me@image.tmdb.org:8080/t/p/original/a%20b.jpg#top"_s << u"medium"_s
            << u"https://me@image.tmdb.org:8080/t/p/w500/a%20b.jpg#top"_s;
        // The query names the fanart host too, yet the expected result applies this host's w200
        // swap, so the first matching host rule is the one used.
        QTest::newRow("first marker in table order wins")
            << u"https://image.tmdb.org/t/p/original/x.jpg?via=assets.fanart.tv"_s << u"small"_s
            << u"https://image.tmdb.org/t/p/w200/x.jpg?via=assets.fanart.tv"_s;

        // For this host the size is not used: each size expects the same fixed query item
        // w600h800, added once.
        const QString csfd = u"http://img.csfd.cz/files/images/film/posters/158.jpg"_s;
        QTest::newRow("csfd without query")
            << csfd << u"small"_s << u"https://img.csfd.cz/files/images/film/posters/158.jpg?w600h800"_s;
        // A trailing '?' with no items must give the single item, with no stray '&'.
        QTest::newRow("csfd empty query")
            << csfd + u'?' << u"big"_s << u"https://img.csfd.cz/files/images/film/posters/158.jpg?w600h800"_s;
        QTest::newRow("csfd item already there") << csfd + u"?w600h800"_s << u"medium"_s
                                                 << u"https://img.csfd.cz/files/images/film/posters/158.jpg?w600h800"_s;
        QTest::newRow("csfd other items first")
            << csfd + u"?h180"_s << u"medium"_s
            << u"https://img.csfd.cz/files/images/film/posters/158.jpg?h180&w600h800"_s;
        // "w600h800=" carries a value, so it counts as a different item and the bare one is still
        // appended after it.
        QTest::newRow("csfd item with a value is another item")
            << csfd + u"?w600h800="_s << u"medium"_s
            << u"https://img.csfd.cz/files/images/film/posters/158.jpg?w600h800=&w600h800"_s;

        const QString fanart = u"https://assets.fanart.tv/fanart/tv/75/showfanart/x.jpg"_s;
        // For small, every "fanart" is expected to become "preview", including the one inside
        // "showfanart". Big keeps the address, and medium turns a preview address back into a
        // fanart one.
        QTest::newRow("fanart small: every occurrence")
            << fanart << u"small"_s << u"https://assets.fanart.tv/preview/tv/75/showpreview/x.jpg"_s;
        QTest::newRow("fanart big stays") << fanart << u"big"_s << fanart;
        QTest::newRow("preview medium") << u"http://assets.fanart.tv/preview/movies/1/x.jpg"_s << u"medium"_s
                                        << u"https://assets.fanart.tv/fanart/movies/1/x.jpg"_s;
        // An address holding both words is left unchanged for small and for big alike.
        QTest::newRow("fanart and preview: small unchanged")
            << u"https://assets.fanart.tv/fanart/preview/x.jpg"_s << u"small"_s
            << u"https://assets.fanart.tv/fanart/preview/x.jpg"_s;
        QTest::newRow("fanart and preview: big unchanged")
            << u"https://assets.fanart.tv/fanart/preview/x.jpg"_s << u"big"_s
            << u"https://assets.fanart.tv/fanart/preview/x.jpg"_s;

        // This host is known but its address is returned as sent, without the https upgrade.
        QTest::newRow("tvdb as sent") << u"http://artworks.thetvdb.com/banners/original/1.jpg"_s << u"small"_s
                                      << u"http://artworks.thetvdb.com/banners/original/1.jpg"_s;
        // These rows expect no URL: an unknown host, empty text, a space that keeps the text from
        // parsing, and an escape that is not valid hex.
        QTest::newRow("unknown host") << u"https://example.org/original/1.jpg"_s << u"small"_s << u""_s;
        QTest::newRow("empty") << u""_s << u"medium"_s << u""_s;
        QTest::newRow("does not parse") << u"https://image.tmdb.org/t/p/original/a b.jpg"_s << u"medium"_s << u""_s;
        QTest::newRow("bad escape") << u"https://img.csfd.cz/files/%zz.jpg"_s << u"medium"_s << u""_s;
    }
    void urlIsRewrittenPerHostAndSize() {
        QFETCH(QString, url);
        QFETCH(QString, size);
        QFETCH(QString, expected);
        // Every row's size text is a valid raw value, so dereferencing the optional from
        // fromRawValue is sound here.
        const std::optional<QUrl> result = VxSizableImageURL(url).getURL(*fromRawValue<VxImageSize>(size));
        // A missing result becomes a null QString, which compares equal to the empty expected
        // text.
        QCOMPARE(result ? result->toString(QUrl::FullyEncoded) : QString(), expected);
    }

    void sizesAndEmptyValues() {
        // allCases must list small, medium and big in that order, while fanartSizes leaves medium
        // out.
        const QList<VxImageSize> all{VxImageSize::small, VxImageSize::medium, VxImageSize::big};
        const QList<VxImageSize> fanart{VxImageSize::small, VxImageSize::big};
        QCOMPARE(allCases<VxImageSize>(), all);
        QCOMPARE(fanartSizes(), fanart);
        QCOMPARE(id(VxImageSize::medium), u"medium"_s);
        // Raw texts are case-sensitive, so "Medium" is rejected.
        QVERIFY(!fromRawValue<VxImageSize>(u"Medium"));
        QVERIFY(VxSizableImageURL::empty().isEmpty());
        // Only truly empty text counts as empty; a single space does not.
        QVERIFY(!VxSizableImageURL(u" "_s).isEmpty());
        QVERIFY(!VxSizableImageURL::empty().getURL(VxImageSize::big));
        QVERIFY(!VxBannerSizableImageURL::empty().urlString());
    }

    void wrappersHaveTheirOwnJsonForm() {
        // A plain wrapper must be an object with a string urlString; a missing key, null or a bare
        // JSON string all fail.
        QCOMPARE(platform::decodeJsonOrThrow<VxSizableImageURL>(R"({"urlString":"u"})").urlString(), u"u"_s);
        QVERIFY(!platform::decodeJson<VxSizableImageURL>("{}").ok());
        QVERIFY(!platform::decodeJson<VxSizableImageURL>(R"({"urlString":null})").ok());
        QVERIFY(!platform::decodeJson<VxSizableImageURL>("\"https://image.tmdb.org/x.jpg\"").ok());
        // The banner wrapper reads null as "no address" but still rejects a number.
        QVERIFY(!platform::decodeJsonOrThrow<VxBannerSizableImageURL>(R"({"urlString":null})").urlString());
        QVERIFY(!platform::decodeJson<VxBannerSizableImageURL>(R"({"urlString":1})").ok());
        // On encoding, the empty banner wrapper leaves the key out entirely, while the empty plain
        // wrapper writes an empty string.
        QCOMPARE(platform::encodeJson(VxBannerSizableImageURL::empty()), QByteArray("{}"));
        QCOMPARE(platform::encodeJson(VxSizableImageURL::empty()), QByteArray(R"({"urlString":""})"));
    }
};

QTEST_GUILESS_MAIN(TestArtwork)
#include "tst_artwork.moc"
