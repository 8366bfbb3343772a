/*
 * Checks the stream list of a record and the values derived from it. JSON text is built by
 * streamJson, wrapped by streams into a {"data":[...]} list that must decode, and narrowed by
 * stream to a single entry. The tests cover ranking by getSortedData, labels from getStreamInfo,
 * the bitrate, readable sizes from Units, resolution classes with their playability, equality by
 * id, duplicate language removal, whole-list decoding errors and encoding. The locale test changes
 * process-wide state and restores it before comparing.
 */
#include "MirelKit/Units.h"
#include "MirelKit/VxVideoStreams.h"

#include <QLocale>
#include <QTest>

#include <clocale>

using namespace MirelKit;
using namespace Qt::StringLiterals;

namespace {

// A stream whose first video track has the given shape; "-" leaves a value out.
QByteArray streamJson(const char *id, const char *width, const char *height, const char *codec, const char *size,
                      bool hdr = false) {
    // add puts a comma before every key except the first; the object already holds "{", hence the
    // size greater than 1.
    QByteArray video = "{";
    auto add = [&video](const char *key, const QByteArray &value) {
        if (video.size() > 1)
            video += ',';
        video += '"' + QByteArray(key) + "\":" + value;
    };
    // qstrcmp returns zero on a match, so a non-zero result means a real value. "-" omits the key
    // and leaves the absent case available to the tables.
    if (qstrcmp(width, "-"))
        add("width", width);
    if (qstrcmp(height, "-"))
        add("height", height);
    // Width and height are inserted as raw JSON numbers, and the codec is quoted as a string.
    if (qstrcmp(codec, "-"))
        add("codec", '"' + QByteArray(codec) + '"');
    if (hdr)
        add("hdr", "true");
    video += '}';
    // The id is always written. size sits at stream level, outside the video track.
    QByteArray stream = R"({"_id":")" + QByteArray(id) + R"(","video":[)" + video + "]";
    if (qstrcmp(size, "-"))
        stream += R"(,"size":)" + QByteArray(size);
    return stream + '}';
}

VxVideoStreams streams(const QList<QByteArray> &items) {
    // An empty list joins to {"data":[]}. A fixture that fails to decode stops the run, because
    // the table expectations would be meaningless.
    const auto result = platform::decodeJson<VxVideoStreams>(R"({"data":[)" + items.join(',') + "]}");
    if (!result.ok())
        qFatal("fixture does not decode: %s", qPrintable(result.error().description()));
    return result.value();
}

VxVideoStream stream(const QByteArray &json) {
    // streams gets exactly one item here, so first() always has an entry.
    return streams({json}).data().first();
}

QStringList ids(const QList<VxVideoStream> &list) {
    QStringList out;
    for (const VxVideoStream &s : list)
        out.append(s.id().value_or(u"?"_s));
    return out;
}

// 2^30, 2^31 and 2^32 bytes, given as text because streamJson inserts them verbatim.
constexpr const char *GiB1 = "1073741824";
constexpr const char *GiB2 = "2147483648";
constexpr const char *GiB4 = "4294967296";

} // namespace

class TestStreams : public QObject {
    Q_OBJECT

private slots:
    // The rows fix the ranking. Streams with no first video track, or that cannot play, are
    // dropped. The rest are ordered by resolution class, best first and unknown last, then by
    // codec exactly "HEVC" before any other, then by larger size, with an absent size counting as
    // 0. Complete ties keep input order.
    void sortedDataFiltersAndRanks_data() {
        QTest::addColumn<QList<QByteArray>>("items");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("larger file first, both HEVC")
            << QList<QByteArray>{streamJson("a", "1920", "1080", "HEVC", GiB2),
                                 streamJson("b", "1920", "1080", "HEVC", GiB4)}
            << QStringList{u"b"_s, u"a"_s};
        QTest::newRow("larger file first, both H264")
            << QList<QByteArray>{streamJson("a", "1920", "1080", "H264", GiB2),
                                 streamJson("b", "1920", "1080", "H264", GiB4)}
            << QStringList{u"b"_s, u"a"_s};
        // 1920x800 is still FullHD because the class follows the width, so codec decides before
        // size.
        QTest::newRow("HEVC before a larger H264 of the same class")
            << QList<QByteArray>{streamJson("a", "1920", "1080", "H264", GiB4),
                                 streamJson("b", "1920", "800", "HEVC", GiB1)}
            << QStringList{u"b"_s, u"a"_s};
        QTest::newRow("class before codec") << QList<QByteArray>{streamJson("a", "1280", "720", "HEVC", GiB4),
                                                                 streamJson("b", "1920", "1080", "H264", GiB1)}
                                            << QStringList{u"b"_s, u"a"_s};
        QTest::newRow("lower-case hevc is not HEVC") << QList<QByteArray>{streamJson("a", "1920", "1080", "hevc", GiB4),
                                                                          streamJson("b", "1920", "1080", "HEVC", GiB1)}
                                                     << QStringList{u"b"_s, u"a"_s};
        QTest::newRow("absent size counts as 0") << QList<QByteArray>{streamJson("a", "1920", "1080", "H264", "-"),
                                                                      streamJson("b", "1920", "1080", "H264", "1")}
                                                 << QStringList{u"b"_s, u"a"_s};
        QTest::newRow("ties keep the catalogue's order")
            << QList<QByteArray>{streamJson("a", "720", "576", "H264", GiB1),
                                 streamJson("b", "720", "400", "H264", GiB1),
                                 streamJson("c", "1000", "576", "H264", GiB1)}
            << QStringList{u"a"_s, u"b"_s, u"c"_s};
        // c is 240p and comes first. a (no height) and b (under 352 wide) are both unknown, and
        // a's HEVC puts it ahead.
        QTest::newRow("unknown class after every known one")
            << QList<QByteArray>{streamJson("a", "3840", "-", "HEVC", GiB4), streamJson("b", "320", "240", "H264", "1"),
                                 streamJson("c", "400", "240", "H264", "1")}
            << QStringList{u"c"_s, u"a"_s, u"b"_s};
        // 2559 wide is the >FullHD class, which ranks above FullHD, so the smaller H264 stream
        // comes first.
        QTest::newRow("4K, QuadHD and HDR are dropped; 2559 wide stays")
            << QList<QByteArray>{streamJson("uhd", "3840", "2160", "HEVC", GiB4),
                                 streamJson("qhd", "2560", "1440", "HEVC", GiB4),
                                 streamJson("hdr", "1920", "1080", "HEVC", GiB4, true),
                                 streamJson("wide", "2559", "1440", "H264", GiB1),
                                 streamJson("fhd", "1920", "1080", "HEVC", GiB4)}
            << QStringList{u"wide"_s, u"fhd"_s};
        QTest::newRow("streams without a first video track are dropped")
            << QList<QByteArray>{QByteArray(R"({"_id":"none"})"), QByteArray(R"({"_id":"empty","video":[]})"),
                                 QByteArray(R"({"_id":"null","video":null})"),
                                 streamJson("ok", "1920", "1080", "H264", GiB1)}
            << QStringList{u"ok"_s};
        // Only the first track decides. two's first track is FullHD without HDR, so its 4K HDR
        // second track does not drop it.
        QTest::newRow("only the first video track counts")
            << QList<QByteArray>{QByteArray(R"({"_id":"two","video":[{"width":1920,"height":1080},)"
                                            R"({"width":3840,"height":2160,"hdr":true}]})"),
                                 streamJson("hd", "1280", "720", "HEVC", GiB4)}
            << QStringList{u"two"_s, u"hd"_s};
        QTest::newRow("nothing playable")
            << QList<QByteArray>{streamJson("uhd", "3840", "2160", "HEVC", GiB4)} << QStringList{};
        QTest::newRow("empty list") << QList<QByteArray>{} << QStringList{};
    }
    void sortedDataFiltersAndRanks() {
        QFETCH(QList<QByteArray>, items);
        QFETCH(QStringList, expected);
        const VxVideoStreams list = streams(items);
        QCOMPARE(ids(list.getSortedData()), expected);
        // getSortedData returns a new list and leaves data() as decoded.
        QCOMPARE(list.data().size(), items.size()); // the record itself is unchanged
    }

    // The label is built from parts. A check mark and two spaces come first when selected, then
    // the readable size, the resolution text, "jaz: " with the distinct audio languages joined by
    // "/", "tit: " with the subtitle languages, the bitrate and the upper-cased codec. Rows with
    // missing values pin the exact spacing and commas that result.
    void streamLabel_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("label");
        const QByteArray golden =
            R"({"size":1503238554,"video":[{"width":1920,"height":1080,"codec":"hevc",)"
            R"("duration":5400}],"audio":[{"language":"cs"},{"language":"en"},{"language":"cs"}],)"
            R"("subtitles":[{"language":"cs"}],"duration":1})";
        // 1503238554 bytes over the first track's 5400 s is 278377.5 bytes/s. Times 8 that is
        // 2227020 bit/s, and divided by 1048576 it is about 2.12, shown as 2.1 Mbps. The
        // stream-level duration of 1 is not used.
        QTest::newRow("golden") << golden << false << u"1.4 GiB, FullHD, jaz: cs/en, tit: cs, 2.1 Mbps HEVC"_s;
        QTest::newRow("golden, selected")
            << golden << true << u"\u2713  1.4 GiB, FullHD, jaz: cs/en, tit: cs, 2.1 Mbps HEVC"_s;
        QTest::newRow("no size") << QByteArray(R"({"video":[{"width":1920,"height":1080}]})") << false << u" FullHD,"_s;
        QTest::newRow("height missing") << QByteArray(R"({"video":[{"width":1920}]})") << false << u" ,"_s;
        QTest::newRow("HDR and SD") << QByteArray(R"({"video":[{"width":720,"height":576,"hdr":true}]})") << false
                                    << u" SD 720x576 HDR,"_s;
        // An audio track without a language shows as NA. Both language-less tracks count as one,
        // so NA appears once.
        QTest::newRow("languages missing")
            << QByteArray(R"({"audio":[{},{"language":"cs"},{"codec":"AC3"}]})") << false << u" jaz: NA/cs,"_s;
        // An empty language text and an empty subtitles list add no part at all, not even "jaz:".
        QTest::newRow("only an empty language")
            << QByteArray(R"({"audio":[{"language":""}],"subtitles":[]})") << false << u""_s;
        QTest::newRow("empty codec") << QByteArray(R"({"video":[{"width":1280,"height":720,"codec":""}]})") << false
                                     << u" HD Ready, "_s;
        // 8 GiB over 5400 s is 65536/5400, about 12.14 Mbps, written as 12 with no decimal.
        QTest::newRow("high bitrate without decimals")
            << QByteArray(R"({"size":8589934592,"video":[{"width":1920,"height":1080,"duration":5400}]})") << false
            << u"8.0 GiB, FullHD, 12 Mbps"_s;
        // A zero or negative duration gives no bitrate, while the codec and size parts are still
        // shown.
        QTest::newRow("zero duration: no bitrate")
            << QByteArray(R"({"size":1024,"video":[{"width":1920,"height":1080,"duration":0,"codec":"H264"}]})")
            << false << u"1 KiB, FullHD, H264"_s;
        QTest::newRow("negative duration: no bitrate")
            << QByteArray(R"({"size":0,"video":[{"width":1920,"height":1080,"duration":-60}]})") << false
            << u"0 bytes, FullHD,"_s;
        // A field that could turn the label's direction stays inside its own isolate.
        QTest::newRow("right-to-left override in a language")
            << QByteArray("{\"audio\":[{\"language\":\"\u202Ecs\"},{\"language\":\"en\"}],"
                          "\"subtitles\":[{\"language\":\"\u05E2\u05D1\"}],"
                          "\"video\":[{\"width\":1280,\"height\":720,\"codec\":\"\u202Eh264\"}]}")
            << false
            << u" HD Ready, jaz: \u2068\u202Ecs\u2069/en, tit: \u2068\u05E2\u05D1\u2069, \u2068\u202EH264\u2069"_s;
    }
    void streamLabel() {
        QFETCH(QByteArray, json);
        QFETCH(bool, selected);
        QFETCH(QString, label);
        QCOMPARE(stream(json).getStreamInfo(selected), label);
    }

    // The bitrate uses the first video track's duration (5400), not the stream's (60) or the
    // second track's. 1503238554 × 8 / 5400 / 1048576 is about 2.1239. Without a size or duration
    // there is no bitrate, and 0/0 also gives none.
    void bitrateUsesTheFirstVideoTrack() {
        const VxVideoStream s =
            stream(R"({"size":1503238554,"duration":60,"video":[{"duration":5400},{"duration":60}]})");
        QVERIFY(s.getBitrate().has_value());
        QCOMPARE(qRound(*s.getBitrate() * 10000), 21239);
        QVERIFY(!stream(R"({"size":1,"duration":60,"video":[{}]})").getBitrate());
        QVERIFY(!stream(R"({"video":[{"duration":60}]})").getBitrate());
        QVERIFY(!stream(R"({"size":0,"video":[{"duration":0}]})").getBitrate()); // would be nan
    }

    // Below 1024 the count is shown in bytes. KiB and MiB are whole numbers, rounded half to even,
    // and GiB has one decimal. Examples: 1536/1024 = 1.5 rounds to 2 and 2560/1024 = 2.5 rounds to
    // 2. 1048575 bytes is 1023.999 KiB, shown as "1024 KiB" rather than promoted to MiB. 1.25 GiB
    // becomes 1.2.
    void readableUnit_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << qint64(-5) << u"-5 bytes"_s;
        QTest::newRow("zero") << qint64(0) << u"0 bytes"_s;
        QTest::newRow("1023") << qint64(1023) << u"1023 bytes"_s;
        QTest::newRow("1024") << qint64(1024) << u"1 KiB"_s;
        QTest::newRow("1536: tie goes up to even") << qint64(1536) << u"2 KiB"_s;
        QTest::newRow("2560: tie goes down to even") << qint64(2560) << u"2 KiB"_s;
        QTest::newRow("1048575") << qint64(1048575) << u"1024 KiB"_s;
        QTest::newRow("1048576") << qint64(1048576) << u"1 MiB"_s;
        QTest::newRow("1073741823") << qint64(1073741823) << u"1024 MiB"_s;
        QTest::newRow("1073741824") << qint64(1073741824) << u"1.0 GiB"_s;
        QTest::newRow("1.25 GiB: tie goes down to even") << qint64(1342177280) << u"1.2 GiB"_s;
        QTest::newRow("1503238554") << qint64(1503238554) << u"1.4 GiB"_s;
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << u"8589934592.0 GiB"_s;
    }
    void readableUnit() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(Units(bytes).getReadableUnit(), text);
    }

    // The process locale (Czech writes "1,4") must not reach the labels.
    void numbersIgnoreTheProcessLocale() {
        // Copies the current default QLocale so it can be put back afterwards.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        // Passing nullptr only queries the C locale. The returned text may be overwritten by the
        // next setlocale call, so it is copied first.
        const char *oldNumeric = std::setlocale(LC_NUMERIC, nullptr);
        const QByteArray saved = oldNumeric ? QByteArray(oldNumeric) : QByteArray("C");
        // Tries two comma-decimal locales, either of which may not be installed. czechC records
        // whether either one took effect.
        const bool czechC = std::setlocale(LC_NUMERIC, "cs_CZ.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
        const QString label = stream(R"({"size":1503238554,"video":[{"width":1920,"height":1080,"duration":5400}]})")
                                  .getStreamInfo(false);
        // Both locales are restored before QCOMPARE, because a failing comparison returns from the
        // slot and would leave them changed for the tests that follow.
        std::setlocale(LC_NUMERIC, saved.constData());
        QLocale::setDefault(previous);
        QCOMPARE(label, u"1.4 GiB, FullHD, 2.1 Mbps"_s);
        if (!czechC)
            qInfo("no comma-decimal C locale installed; checked with Qt's default locale only");
    }

    // The class follows the width, and the height only has to be present; a missing width or
    // height gives unknown with empty text. SD and sizes below 352 wide show "WxH". QuadHD and
    // above cannot play on the ATV4, and neither can HDR at any size. Unknown plays, even at 3840
    // wide.
    void resolution_data() {
        QTest::addColumn<QByteArray>("video");
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("playable");
        QTest::newRow("height missing") << QByteArray(R"({"width":1920})") << int(Resolution::unknown) << u""_s << true;
        QTest::newRow("width missing") << QByteArray(R"({"height":1080})") << int(Resolution::unknown) << u""_s << true;
        QTest::newRow(">16k") << QByteArray(R"({"width":15361,"height":1})") << int(Resolution::qMoreThan16k)
                              << u">16k"_s << false;
        QTest::newRow("16k") << QByteArray(R"({"width":15360,"height":1})") << int(Resolution::q16k) << u"16k"_s
                             << false;
        QTest::newRow(">8k") << QByteArray(R"({"width":7681,"height":1})") << int(Resolution::qMoreThan8k) << u">8k"_s
                             << false;
        QTest::newRow("4k") << QByteArray(R"({"width":3840,"height":2160})") << int(Resolution::q4k) << u"4k"_s
                            << false;
        QTest::newRow(">QuadHD") << QByteArray(R"({"width":2561,"height":1440})") << int(Resolution::qMoreThanQuadHD)
                                 << u">QuadHD"_s << false;
        QTest::newRow("QuadHD") << QByteArray(R"({"width":2560,"height":1440})") << int(Resolution::qQuadHD)
                                << u"QuadHD"_s << false;
        QTest::newRow(">FullHD") << QByteArray(R"({"width":2559,"height":1440})") << int(Resolution::qMoreThanFullHD)
                                 << u">FullHD"_s << true;
        QTest::newRow("FullHD, height ignored")
            << QByteArray(R"({"width":1920,"height":800})") << int(Resolution::qFullHD) << u"FullHD"_s << true;
        QTest::newRow("HD Ready") << QByteArray(R"({"width":1280,"height":720})") << int(Resolution::qHDReady)
                                  << u"HD Ready"_s << true;
        QTest::newRow("SD") << QByteArray(R"({"width":1279,"height":720})") << int(Resolution::qSD) << u"SD 1279x720"_s
                            << true;
        QTest::newRow("360p") << QByteArray(R"({"width":480,"height":360})") << int(Resolution::q360p) << u"360p"_s
                              << true;
        QTest::newRow("240p") << QByteArray(R"({"width":352,"height":240})") << int(Resolution::q240p) << u"240p"_s
                              << true;
        QTest::newRow("below 352") << QByteArray(R"({"width":351,"height":240})") << int(Resolution::unknown)
                                   << u"351x240"_s << true;
        QTest::newRow("negative") << QByteArray(R"({"width":-1,"height":-2})") << int(Resolution::unknown) << u"-1x-2"_s
                                  << true;
        QTest::newRow("3840 without height plays")
            << QByteArray(R"({"width":3840})") << int(Resolution::unknown) << u""_s << true;
        QTest::newRow("HDR never plays") << QByteArray(R"({"width":640,"height":480,"hdr":true})")
                                         << int(Resolution::qSD) << u"SD 640x480"_s << false;
    }
    void resolution() {
        QFETCH(QByteArray, video);
        QFETCH(int, resolution);
        QFETCH(QString, text);
        QFETCH(bool, playable);
        const VideoInfo info = platform::decodeJsonOrThrow<VideoInfo>(video);
        QCOMPARE(int(info.getResolution()), resolution);
        QCOMPARE(info.getResolutionString(), text);
        QCOMPARE(info.isVideoPlayableAtATV4(), playable);
    }

    // Raw values are exact texts: "HDReady" is one, but the display text "HD Ready" and lower-case
    // "fullhd" are not. Better classes compare less, and unknown is last, which is the order the
    // ranking sorts by.
    void resolutionRawTextsAndOrder() {
        QCOMPARE(fromRawValue<Resolution>(u">16k"), Resolution::qMoreThan16k);
        QCOMPARE(fromRawValue<Resolution>(u"HDReady"), Resolution::qHDReady);
        QVERIFY(!fromRawValue<Resolution>(u"HD Ready"));
        QVERIFY(!fromRawValue<Resolution>(u"fullhd"));
        QVERIFY(Resolution::q4k < Resolution::qFullHD);
        QVERIFY(Resolution::q240p < Resolution::unknown);
        QCOMPARE(resolutionImageName(Resolution::qMoreThanQuadHD), u"2k"_s);
        QCOMPARE(resolutionImageName(Resolution::unknown), u"240"_s);
    }

    // Equality and hashing use the id only, so sizes are ignored. Two streams with no id are equal
    // to each other, but not to one that has an id.
    void streamsCompareById() {
        const VxVideoStreams list = streams(
            {R"({"_id":"x","size":1})", R"({"_id":"x","size":2})", R"({"size":1})", R"({"size":2})", R"({"_id":"y"})"});
        const auto &d = list.data();
        QCOMPARE(d[0], d[1]);
        QCOMPARE(qHash(d[0]), qHash(d[1]));
        QCOMPARE(d[2], d[3]);
        QCOMPARE(qHash(d[2]), qHash(d[3]));
        QVERIFY(!(d[0] == d[2]));
        QVERIFY(!(d[0] == d[4]));
    }

    // removeDuplicateElements keeps the first track for each language. Tracks with no language
    // form one group, so track 4 stays and track 5 is dropped.
    void duplicateLanguagesKeepTheFirst() {
        const VxVideoStream s = stream(R"({"audio":[{"_id":"1","language":"cs"},{"_id":"2","language":"en"},)"
                                       R"({"_id":"3","language":"cs"},{"_id":"4"},{"_id":"5"}]})");
        QStringList kept;
        for (const AudioInfo &a : VxVideoStream::removeDuplicateElements(*s.audio()))
            kept.append(*a.id());
        QCOMPARE(kept, (QStringList{u"1"_s, u"2"_s, u"4"_s}));
    }

    // data is required here. Any bad value anywhere fails the whole list, with an error naming the
    // indexed path down to the track field.
    void decodingFailsTheWholeList_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::newRow("data missing") << QByteArray("{}") << u"data: the required key \"data\" is missing"_s;
        QTest::newRow("data not an array")
            << QByteArray(R"({"data":{}})") << u"data: expected an array but found an object"_s;
        QTest::newRow("width as text") << QByteArray(R"({"data":[{},{"video":[{"width":"1920"}]}]})")
                                       << u"data[1].video[0].width: expected a whole number but found a string"_s;
        QTest::newRow("size as text") << QByteArray(R"({"data":[{"size":"1"}]})")
                                      << u"data[0].size: expected a whole number but found a string"_s;
        QTest::newRow("codec as number") << QByteArray(R"({"data":[{"video":[{"codec":264}]}]})")
                                         << u"data[0].video[0].codec: expected a string but found a number 264"_s;
        QTest::newRow("fractional channels")
            << QByteArray(R"({"data":[{"audio":[{"channels":5.1}]}]})")
            << u"data[0].audio[0].channels: expected a whole number but found a number 5.1"_s;
    }
    void decodingFailsTheWholeList() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        const auto result = platform::decodeJson<VxVideoStreams>(json);
        QVERIFY(!result.ok());
        QCOMPARE(result.error().description(), error);
    }

    // Decoding and encoding reproduce this input exactly: absent fields stay absent, the empty
    // audio list and the "3d" key are kept, and an empty entry stays {}.
    void encodesPresentFieldsOnly() {
        const QByteArray json = R"({"data":[{"_id":"a","size":5,"audio":[],"video":[{"width":1920,"3d":false}]},{}]})";
        QCOMPARE(platform::encodeJson(platform::decodeJsonOrThrow<VxVideoStreams>(json)), json);
        QCOMPARE(platform::encodeJson(VxVideoStreams()), QByteArray(R"({"data":[]})"));
    }
};

// Runs the slots with a QCoreApplication only, so no display is needed.
QTEST_GUILESS_MAIN(TestStreams)
#include "tst_streams.moc"
