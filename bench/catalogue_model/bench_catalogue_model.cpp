// The catalogue kit's data side: decoding pages of realistic records (about 16 KB each, one with 60 cast
// entries) beside QJsonDocument's bare parse of the same bytes, ranking and labelling 500 streams, and
// 10,000 artwork URL rewrites. Aim: the whole decode within 2x the bare parse.
#include "MirelKit/VxFilterResult.h"
#include "MirelKit/VxShow.h"
#include "MirelKit/VxSizableImageURL.h"
#include "MirelKit/VxVideoStreams.h"
#include "bench/BenchFigures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace MirelKit;
using namespace Qt::StringLiterals;

namespace {

// Eight names with diacritics, so the decoded strings carry non-ASCII text; cast, director and
// writer entries pick from them by index modulo eight.
const QStringList kNames{u"Jiří Macháček"_s, u"Anna Geislerová"_s,    u"Ľubomír Paulovič"_s, u"Zuzana Kronerová"_s,
                         u"Ondřej Vetchý"_s, u"Tatiana Vilhelmová"_s, u"Bolek Polívka"_s,    u"Emília Vášáryová"_s};

// Repeats one sentence, tagged with the record index and language, until the text is at least 2200
// characters long; the check runs before each append, so the result overshoots the bound by up to
// one sentence.
QString plot(int i, const QString &language) {
    QString text;
    while (text.size() < 2200)
        text += u"Příběh %1 (%2): rodina se po letech vrací do údolí, kde řeka ukrývá staré tajemství. "_s.arg(i).arg(
            language);
    return text;
}

// Six artwork URLs keyed by role, each carrying the record index, so no two records share these
// strings.
QJsonObject art(int i) {
    return {{u"poster"_s, u"https://image.tmdb.org/t/p/original/poster%1.jpg"_s.arg(i)},
            {u"fanart"_s, u"https://assets.fanart.tv/fanart/movies/%1/moviebackground/bg.jpg"_s.arg(i)},
            {u"thumb"_s, u"https://image.pmgstatic.com/files/images/film/posters/%1.jpg"_s.arg(i)},
            {u"banner"_s, u"https://assets.fanart.tv/fanart/movies/%1/moviebanner/b.jpg"_s.arg(i)},
            {u"clearlogo"_s, u"https://assets.fanart.tv/fanart/movies/%1/hdmovielogo/l.png"_s.arg(i)},
            {u"landscape"_s, u"https://assets.fanart.tv/fanart/movies/%1/moviethumb/t.jpg"_s.arg(i)}};
}

// Builds one hit in the shape the filter reply uses: an id, a score and a `_source` object holding
// info labels, cast, service ids, three localized label sets, stream languages, stream info,
// videos and ratings; `castCount` is the one knob on its size.
QJsonObject record(int i, int castCount) {
    QJsonArray cast;
    // Each cast name is a listed name plus its position, e.g. c = 9 gives the second name followed
    // by " 9", so names stay distinct past the eighth entry.
    for (int c = 0; c < castCount; ++c)
        cast.append(QJsonObject{{u"name"_s, kNames[c % kNames.size()] + u' ' + QString::number(c)},
                                {u"role"_s, u"Postava číslo %1"_s.arg(c)},
                                {u"thumbnail"_s, u"https://image.tmdb.org/t/p/original/cast%1x%2.jpg"_s.arg(i).arg(c)},
                                {u"order"_s, c}});
    QJsonArray i18n;
    // Three language blocks, each with a full plot and its first 300 characters as an outline, so
    // every record carries about three long texts.
    for (const QString &lang : {u"cs"_s, u"sk"_s, u"en"_s})
        i18n.append(QJsonObject{{u"lang"_s, lang},
                                {u"title"_s, u"Titul %1 %2"_s.arg(i).arg(lang)},
                                {u"plot"_s, plot(i, lang)},
                                {u"plotoutline"_s, plot(i, lang).left(300)},
                                {u"art"_s, art(i)},
                                {u"trailer"_s, u"https://www.youtube.com/watch?v=%1"_s.arg(i)},
                                {u"parent_titles"_s, QJsonArray()}});
    QJsonArray items;
    // The same four language items are reused below for both the audio and the subtitle item
    // lists.
    for (const QString &lang : {u"cs"_s, u"sk"_s, u"en"_s, u"hu"_s})
        items.append(QJsonObject{{u"lang"_s, lang}, {u"date_added"_s, u"2021-06-14T10:21:33.123Z"_s}});
    const QJsonObject source{
        {u"info_labels"_s,
         QJsonObject{{u"originaltitle"_s, u"Původní název %1"_s.arg(i)},
                     {u"genre"_s, QJsonArray{u"Drama"_s, u"Comedy"_s, u"Romance"_s}},
                     {u"year"_s, 1990 + i % 30},
                     {u"duration"_s, 5400 + i},
                     {u"director"_s, QJsonArray{kNames[i % kNames.size()]}},
                     {u"mpaa"_s, u"PG-13"_s},
                     {u"studio"_s, QJsonArray{u"Studio Barrandov"_s}},
                     {u"writer"_s, QJsonArray{kNames[(i + 1) % kNames.size()], kNames[(i + 2) % kNames.size()]}},
                     {u"premiered"_s, u"2015-03-13"_s},
                     {u"trailer"_s, u"https://www.youtube.com/watch?v=%1"_s.arg(i)},
                     {u"dateadded"_s, u"2020-06-14 12:30:00"_s},
                     {u"mediatype"_s, u"movie"_s},
                     {u"season"_s, 0},
                     {u"episode"_s, 0}}},
        {u"cast"_s, cast},
        {u"services"_s, QJsonObject{{u"csfd"_s, QString::number(300000 + i)},
                                    {u"trakt"_s, QString::number(50000 + i)},
                                    {u"tmdb"_s, QString::number(700000 + i)},
                                    {u"imdb"_s, u"tt%1"_s.arg(9000000 + i)},
                                    {u"slug"_s, u"titul-%1"_s.arg(i)},
                                    {u"trakt_with_type"_s, u"movie:%1"_s.arg(50000 + i)}}},
        {u"i18n_info_labels"_s, i18n},
        {u"play_count"_s, 1000 + i},
        {u"budget"_s, 25000000},
        {u"revenue"_s, 61000000},
        {u"available_streams"_s,
         QJsonObject{{u"count"_s, 6},
                     {u"languages"_s,
                      QJsonObject{{u"audio"_s, QJsonObject{{u"map"_s, QJsonArray{u"cs"_s, u"sk"_s, u"en"_s, u"hu"_s}},
                                                           {u"items"_s, items}}},
                                  {u"subtitles"_s,
                                   QJsonObject{{u"map"_s, QJsonArray{u"cs"_s, u"en"_s}}, {u"items"_s, items}}}}}}},
        {u"children_count"_s, 0},
        {u"stream_info"_s,
         QJsonObject{{u"audio"_s, QJsonObject{{u"language"_s, u"cs"_s}, {u"codec"_s, u"AC3"_s}, {u"channels"_s, 6}}},
                     {u"video"_s, QJsonObject{{u"width"_s, 1920},
                                              {u"height"_s, 1080},
                                              {u"codec"_s, u"HEVC"_s},
                                              {u"aspect"_s, 1.78},
                                              {u"duration"_s, 6133.057}}},
                     {u"subtitles"_s, QJsonObject{{u"language"_s, u"cs"_s}}}}},
        {u"videos"_s,
         QJsonArray{QJsonObject{
             {u"type"_s, u"trailer"_s}, {u"url"_s, u"www.youtube.com/watch?v=%1"_s.arg(i)}, {u"lang"_s, u"en"_s}}}},
        {u"ratings"_s, QJsonObject{{u"csfd"_s, QJsonObject{{u"rating"_s, 7.6}, {u"votes"_s, 15423}}},
                                   {u"trakt"_s, QJsonObject{{u"rating"_s, 7.25}, {u"votes"_s, 2310}}},
                                   {u"imdb"_s, QJsonObject{{u"rating"_s, 7.1}, {u"votes"_s, 98000}}}}}};
    // The id suffix is i in hexadecimal padded with zeros to six digits, e.g. i = 26 gives
    // "00001a", so ids keep one length and stay unique within a page.
    return {
        {u"_id"_s, u"5f0c6a1e2b3d4c5e6f%1"_s.arg(i, 6, 16, QChar(u'0'))}, {u"_score"_s, 10.5}, {u"_source"_s, source}};
}

// A page of `count` records; the first has 60 cast entries, the others 30.
QByteArray page(int count) {
    QJsonArray data;
    for (int i = 0; i < count; ++i)
        data.append(record(i, i == 0 ? 60 : 30));
    // totalCount is fixed at 5000 whatever `count` is; compact output keeps whitespace out of the
    // bytes that both the bare parse and the decode read.
    return QJsonDocument(QJsonObject{{u"totalCount"_s, 5000}, {u"data"_s, data}}).toJson(QJsonDocument::Compact);
}

// Builds `count` streams whose fields cycle on different moduli, so the ranking sees mixed widths,
// codecs in two letter cases, varying track counts, sizes and HDR flags.
QByteArray streamsJson(int count) {
    static const int widths[] = {3840, 1920, 1920, 1280, 720, 2560, 1920, 480};
    static const char *codecs[] = {"HEVC", "H264", "hevc", "HEVC", "MPEG2"};
    static const char *languages[] = {"cs", "sk", "en", "hu"};
    QJsonArray data;
    for (int i = 0; i < count; ++i) {
        // Widths repeat every eight streams; the height is the 16:9 height of the width in integer
        // division, e.g. 1920 gives 1080 and 720 gives 405.
        const int width = widths[i % 8];
        QJsonArray audio, subtitles;
        // Stream i has 1 + i % 4 audio tracks, starting at language i % 4, e.g. i = 5 gives two
        // tracks, sk then en.
        for (int a = 0; a < 1 + i % 4; ++a)
            audio.append(QJsonObject{{u"language"_s, QString::fromLatin1(languages[(i + a) % 4])}, {u"channels"_s, 6}});
        // Stream i has i % 3 subtitle tracks taken from the start of the list, so every third
        // stream, starting at 0, has none.
        for (int s = 0; s < i % 3; ++s)
            subtitles.append(QJsonObject{{u"language"_s, QString::fromLatin1(languages[s])}});
        // The size is 700 MiB times 1 + i % 9, built in qint64 because the largest, 9 × 700 MiB,
        // is beyond int's range; HDR is set on streams 0, 11, 22 and so on.
        data.append(QJsonObject{{u"_id"_s, u"s%1"_s.arg(i)},
                                {u"ident"_s, u"ident%1"_s.arg(i)},
                                {u"size"_s, qint64(700) * 1024 * 1024 * (1 + i % 9)},
                                {u"audio"_s, audio},
                                {u"subtitles"_s, subtitles},
                                {u"video"_s, QJsonArray{QJsonObject{{u"width"_s, width},
                                                                    {u"height"_s, width * 9 / 16},
                                                                    {u"codec"_s, QString::fromLatin1(codecs[i % 5])},
                                                                    {u"duration"_s, 3600.0 + i},
                                                                    {u"hdr"_s, i % 11 == 0}}}}});
    }
    return QJsonDocument(QJsonObject{{u"data"_s, data}}).toJson(QJsonDocument::Compact);
}

} // namespace

// Qt Test benchmarks; each `_data` slot fills the rows that the slot of the same name without
// `_data` then runs once per row.
class BenchCatalogueModel : public QObject {
    Q_OBJECT

private slots:
    void pages_data() {
        QTest::addColumn<QByteArray>("json");
        // Pages are generated here, once per row and outside any QBENCHMARK, so building the JSON
        // is never part of a timing.
        for (const int count : {12, 30, 100})
            QTest::newRow(qPrintable(u"%1 records"_s.arg(count))) << page(count);
    }

    // The bare parse, the decode and the decode into shows share these rows, so their figures are
    // for identical bytes.
    void qtBareParse_data() { pages_data(); }
    void qtBareParse() {
        QFETCH(QByteArray, json);
        // The QVERIFY sits inside the timed loop, so each iteration also checks that the parse
        // gave an object.
        QBENCHMARK {
            const QJsonDocument doc = QJsonDocument::fromJson(json);
            QVERIFY(doc.isObject());
        }
    }

    void decodePage_data() { pages_data(); }
    void decodePage() {
        QFETCH(QByteArray, json);
        // decodeJson takes the raw bytes, so this timing covers the JSON parse as well as the
        // mapping into VxFilterResult.
        QBENCHMARK {
            const auto result = platform::decodeJson<VxFilterResult>(json);
            QVERIFY(result.ok());
        }
    }

    void decodePageIntoShows_data() { pages_data(); }
    void decodePageIntoShows() {
        QFETCH(QByteArray, json);
        // Adds the wrapping of each decoded media in a VxShow on top of the plain decode; the
        // reserve sizes the list once so appends never regrow it.
        QBENCHMARK {
            const auto result = platform::decodeJson<VxFilterResult>(json);
            QList<VxShow> shows;
            shows.reserve(result.value().data().size());
            for (const VxMedia &media : result.value().data())
                shows.append(VxShow(media));
            QVERIFY(!shows.isEmpty());
        }
    }

    // The aim in one line per page size: the whole decode against the bare parse of the same bytes
    // (medians), and the fastest runs of each, which show a change that slows both alike (the
    // allocator's, say) where the ratio does not.
    void decodeAgainstBareParse() {
        // Each page is built once and both timings below run over the same bytes.
        for (const int count : {12, 30, 100}) {
            const QByteArray json = page(count);
            // The 100-record page gets 60 runs instead of 200, which keeps its share of the run
            // time down.
            const int runs = count == 100 ? 60 : 200;
            const bench::Timing bare = bench::timeRuns(runs, [&] { (void)QJsonDocument::fromJson(json); });
            const bench::Timing decode =
                bench::timeRuns(runs, [&] { (void)platform::decodeJson<VxFilterResult>(json); });
            // The verdict passes when the median decode takes at most twice the median bare parse,
            // e.g. 1.50 ms and 2.70 ms give a ratio of 1.80 and pass; the size per record is the
            // page size divided by `count`.
            qInfo("page of %3d records (%7.1f KB, %5.1f KB a record): bare parse %7.3f ms, decode %7.3f ms, ratio %.2f "
                  "(aim <= 2): %s; fastest %.3f ms and %.3f ms, ratio %.2f; %s",
                  count, json.size() / 1024.0, json.size() / 1024.0 / count, bare.medianMs, decode.medianMs,
                  decode.medianMs / bare.medianMs, bench::verdict(decode.medianMs / bare.medianMs <= 2), bare.fastestMs,
                  decode.fastestMs, decode.fastestMs / bare.fastestMs, qPrintable(bench::loadNote()));
        }
    }

    void rankAndLabel500Streams() {
        // Decoding happens once, outside the timed block, so only sorting and labelling the 500
        // streams are measured.
        const VxVideoStreams streams = platform::decodeJsonOrThrow<VxVideoStreams>(streamsJson(500));
        QBENCHMARK {
            QStringList labels;
            for (const VxVideoStream &stream : streams.getSortedData())
                labels.append(stream.getStreamInfo(false));
            QVERIFY(!labels.isEmpty());
        }
    }

    void tenThousandArtworkURLs() {
        // Five URLs with differing host forms and path layouts, one with a query suffix, so the
        // rewrite goes through several kinds of input.
        const QList<VxSizableImageURL> urls{
            VxSizableImageURL(u"https://image.tmdb.org/t/p/original/abcdef123.jpg"_s),
            VxSizableImageURL(u"http://image.pmgstatic.com/files/images/film/posters/158/066/158066908_cf9118.jpg"_s),
            VxSizableImageURL(u"https://img.csfd.cz/files/images/film/photos/162/343/162343541_5b2b69.jpg?h180"_s),
            VxSizableImageURL(u"https://assets.fanart.tv/fanart/movies/1234/moviebackground/wolf-5c1e.jpg"_s),
            VxSizableImageURL(u"https://artworks.thetvdb.com/banners/posters/81189-10.jpg"_s)};
        // Every image size; the loop below pairs URL i % 5 with size i % (number of sizes) for
        // 10,000 calls.
        const QList<VxImageSize> sizes = allCases<VxImageSize>();
        // QCOMPARE demands a value from every call, so a URL and size pair that yields none fails
        // the benchmark instead of being timed as a quick miss.
        QBENCHMARK {
            int made = 0;
            for (int i = 0; i < 10000; ++i)
                made += urls[i % urls.size()].getURL(sizes[i % sizes.size()]).has_value();
            QCOMPARE(made, 10000);
        }
    }
};

// Runs the slots under a QCoreApplication with no GUI; the moc include is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(BenchCatalogueModel)
#include "bench_catalogue_model.moc"
