// Info labels, their dates under a fixed time zone (Europe/Prague), and the language picks.
#include "MirelKit/VxI18NInfoLabels.h"
#include "MirelKit/VxInfoLabels.h"
#include "platform/Device.h"

#include <QTest>

using namespace MirelKit;
using namespace Qt::StringLiterals;

namespace {
QByteArray labels(const QByteArray &extra) {
    // Wraps a fragment in an object that already has the required mediatype, so only the fragment
    // under test can fail.
    return R"({"mediatype":"movie",)" + extra + "}";
}
QList<VxI18NInfoLabels> entries(const QByteArray &json) {
    return platform::decodeJsonOrThrow<QList<VxI18NInfoLabels>>(json);
}
QString titleOf(const std::optional<VxI18NInfoLabels> &labels) {
    // Tells "no entry picked" ("(none)") apart from "entry without a title" ("(no title)").
    return labels ? labels->title().value_or(u"(no title)"_s) : u"(none)"_s;
}
} // namespace

class TestLabels : public QObject {
    Q_OBJECT

private slots:
    // Every expected UTC value below depends on this zone, so a run in another zone stops here.
    void initTestCase() { QCOMPARE(qgetenv("TZ"), QByteArray("Europe/Prague")); }

    void datesReadInTheLocalZone_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("premiered"); // UTC, empty: none
        QTest::addColumn<QString>("dateadded");
        // March 2015 is winter time (UTC+1), so midnight local is 23:00 UTC the day before.
        QTest::newRow("winter date at midnight")
            << labels("\"premiered\":\"2015-03-13\"") << u"2015-03-12T23:00:00Z"_s << u""_s;
        // June is summer time (UTC+2), so 00:00 local is 22:00 UTC.
        QTest::newRow("summer date and time")
            << labels("\"dateadded\":\"2020-06-14 00:00:00\"") << u""_s << u"2020-06-13T22:00:00Z"_s;
        // An empty string and null both read as no date rather than as an error.
        QTest::newRow("empty texts and null") << labels("\"premiered\":\"\",\"dateadded\":null") << u""_s << u""_s;
        // On 2015-03-29, the clocks jump from 02:00 to 03:00, so 02:30 does not exist. It is read
        // as 03:30 summer time, which is 01:30 UTC.
        QTest::newRow("in the spring gap: moved forward by the gap")
            << labels("\"dateadded\":\"2015-03-29 02:30:00\"") << u""_s << u"2015-03-29T01:30:00Z"_s;
        // 02:00 becomes 03:00 summer time, which is 01:00 UTC.
        QTest::newRow("at the start of the gap")
            << labels("\"dateadded\":\"2015-03-29 02:00:00\"") << u""_s << u"2015-03-29T01:00:00Z"_s;
        // The last second before the jump is still winter time: 01:59:59 minus one hour.
        QTest::newRow("just before the gap")
            << labels("\"dateadded\":\"2015-03-29 01:59:59\"") << u""_s << u"2015-03-29T00:59:59Z"_s;
    }
    void datesReadInTheLocalZone() {
        QFETCH(QByteArray, json);
        QFETCH(QString, premiered);
        QFETCH(QString, dateadded);
        const auto result = platform::decodeJson<VxInfoLabels>(json);
        QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().description()));
        auto text = [](const std::optional<QDateTime> &d) { return d ? d->toUTC().toString(Qt::ISODate) : QString(); };
        QCOMPARE(text(result.value().premiered()), premiered);
        QCOMPARE(text(result.value().dateadded()), dateadded);
    }

    // On 2015-10-25, 02:30 occurs twice, once in summer time (00:30 UTC) and once in winter time
    // (01:30 UTC). Either reading is accepted.
    void autumnOverlapStillReads() {
        const auto l = platform::decodeJsonOrThrow<VxInfoLabels>(labels("\"dateadded\":\"2015-10-25 02:30:00\""));
        const QString utc = l.dateadded()->toUTC().toString(Qt::ISODate);
        QVERIFY2(utc == u"2015-10-25T00:30:00Z"_s || utc == u"2015-10-25T01:30:00Z"_s, qPrintable(utc));
    }

    // premiered must be exactly yyyy-MM-dd and dateadded exactly yyyy-MM-dd HH:mm:ss. Blanks,
    // extra text, one-digit fields and impossible dates or hours all fail.
    void datesNotMatchingTheirPatternFail_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("date only for dateadded") << QByteArray("dateadded") << u"2015-03-13"_s;
        QTest::newRow("dotted date") << QByteArray("premiered") << u"13.03.2015"_s;
        QTest::newRow("a blank") << QByteArray("premiered") << u" "_s;
        QTest::newRow("time for premiered") << QByteArray("premiered") << u"2015-03-13 00:00:00"_s;
        QTest::newRow("one-digit month") << QByteArray("premiered") << u"2015-3-13"_s;
        QTest::newRow("no such day") << QByteArray("premiered") << u"2015-02-30"_s;
        QTest::newRow("no such hour") << QByteArray("dateadded") << u"2015-02-03 24:00:00"_s;
        QTest::newRow("trailing text") << QByteArray("premiered") << u"2015-03-13Z"_s;
    }
    void datesNotMatchingTheirPatternFail() {
        QFETCH(QByteArray, key);
        QFETCH(QString, text);
        const auto direct = platform::decodeJson<VxInfoLabels>(labels('"' + key + "\":\"" + text.toUtf8() + '"'));
        QVERIFY(!direct.ok());
        const platform::JsonError *error = direct.error().as<platform::JsonError>();
        QVERIFY(error);
        // The failure is reported as corrupted data, with the key as its path and a message naming
        // both the text and the key.
        QCOMPARE(int(error->kind), int(platform::JsonError::Kind::DataCorrupted));
        QCOMPARE(error->path, QString::fromLatin1(key));
        QCOMPARE(error->message,
                 u"Date: "_s + text + u" does not match format expected for "_s + QString::fromLatin1(key) + u'.');
    }

    void mediaTypeIsRequiredAndExact_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        // mediatype must be present, a string, and one of the known raw values in exact case.
        // Other labels are type-checked too, with whole numbers refusing a fraction such as 1.5.
        QTest::newRow("missing") << QByteArray(R"({"year":2015})")
                                 << u"mediatype: the required key \"mediatype\" is missing"_s;
        QTest::newRow("null") << QByteArray(R"({"mediatype":null})")
                              << u"mediatype: expected a string but found null"_s;
        QTest::newRow("concert") << QByteArray(R"({"mediatype":"concert"})")
                                 << u"mediatype: Cannot initialize VxMediaType from invalid String value concert"_s;
        QTest::newRow("capitalised") << QByteArray(R"({"mediatype":"Movie"})")
                                     << u"mediatype: Cannot initialize VxMediaType from invalid String value Movie"_s;
        QTest::newRow("genre as text") << labels("\"genre\":\"Drama\"")
                                       << u"genre: expected an array but found a string"_s;
        QTest::newRow("year as array") << labels("\"year\":[2015]")
                                       << u"year: expected a whole number but found an array"_s;
        QTest::newRow("fractional season")
            << labels("\"season\":1.5") << u"season: expected a whole number but found a number 1.5"_s;
    }
    void mediaTypeIsRequiredAndExact() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        const auto result = platform::decodeJson<VxInfoLabels>(json);
        QVERIFY(!result.ok());
        QCOMPARE(result.error().description(), error);
    }

    void labelsKeepTheirTexts() {
        const auto l = platform::decodeJsonOrThrow<VxInfoLabels>(
            R"({"mediatype":"episode","aired":"not a date","country":["CZ"],"sortseason":2,"status":"Ended"})");
        QCOMPARE(l.mediatype(), VxMediaType::episode);
        // A label read as plain text stays text even when it does not look like a date.
        QCOMPARE(l.aired(), u"not a date"_s);
        QCOMPARE(l.sortseason(), 2);
        const auto encoded = platform::encodeJson(
            platform::decodeJsonOrThrow<VxInfoLabels>(labels("\"premiered\":\"2015-03-13\",\"year\":2015")));
        // On encoding, premiered is written as a UTC ISO instant, and keys absent on decoding are
        // left out.
        QCOMPARE(encoded, QByteArray(R"({"year":2015,"premiered":"2015-03-12T23:00:00Z","mediatype":"movie"})"));
    }

    void perLanguageLabels() {
        const auto list =
            entries("[{\"lang\":\"cs\",\"title\":\"Chalupa\",\"trailer\":\"\",\"parent_titles\":[null,\"x\"],"
                    "\"art\":{\"poster\":\"p\"},\"plotoutline\":\"o\",\"tagline\":\"t\"}]");
        // parent_titles keeps null elements, so its first element is present in the list but
        // empty.
        QCOMPARE(list.first().parent_titles()->size(), 2);
        QVERIFY(!list.first().parent_titles()->first());
        QCOMPARE(list.first().trailer(), u""_s);
        QCOMPARE(list.first().art()->poster()->urlString(), u"p"_s);
        const auto badArt = platform::decodeJson<QList<VxI18NInfoLabels>>(R"([{"lang":"cs","art":{"poster":5}}])");
        // The error path includes the array index and the nested keys.
        QCOMPARE(badArt.error().description(), u"[0].art.poster: expected a string but found a number 5"_s);
    }

    void deviceLanguage_data() {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<int>("language");
        // Only the first entry counts. Its first non-empty hyphen-separated piece, compared
        // without regard to case, is matched against cs and sk. Anything else gives en.
        QTest::newRow("cs-CZ") << QStringList{u"cs-CZ"_s} << int(VxDeviceLanguage::cs);
        QTest::newRow("CS") << QStringList{u"CS"_s} << int(VxDeviceLanguage::cs);
        QTest::newRow("sk-SK") << QStringList{u"sk-SK"_s, u"cs"_s} << int(VxDeviceLanguage::sk);
        QTest::newRow("only the first counts") << QStringList{u"de-DE"_s, u"cs-CZ"_s} << int(VxDeviceLanguage::en);
        QTest::newRow("en-GB") << QStringList{u"en-GB"_s} << int(VxDeviceLanguage::en);
        QTest::newRow("zh-Hans-CN") << QStringList{u"zh-Hans-CN"_s} << int(VxDeviceLanguage::en);
        QTest::newRow("none") << QStringList{} << int(VxDeviceLanguage::en);
        // "--" has no non-empty piece, so it gives en. "-sk" drops the empty piece and gives sk.
        QTest::newRow("only hyphens") << QStringList{u"--"_s} << int(VxDeviceLanguage::en);
        QTest::newRow("empty pieces dropped") << QStringList{u"-sk"_s} << int(VxDeviceLanguage::sk);
    }
    void deviceLanguage() {
        QFETCH(QStringList, preferred);
        QFETCH(int, language);
        QCOMPARE(int(deviceLanguageFor(preferred)), language);
    }

    void deviceLanguageIsSettledOnce() {
        // The device language is settled on first use. Setting other preferred languages
        // afterwards does not change it, and a locInfoLabels call without a language still uses
        // Czech.
        QCOMPARE(currentDeviceLanguage(), VxDeviceLanguage::cs); // TAVIO_LANGUAGES=cs-CZ,en-US
        platform::Device::setPreferredLanguagesForTesting({u"sk-SK"_s});
        QCOMPARE(currentDeviceLanguage(), VxDeviceLanguage::cs);
        platform::Device::resetForTesting();
        const auto list = entries(R"([{"lang":"en","title":"E"},{"lang":"cs","title":"C"}])");
        QCOMPARE(titleOf(VxI18NInfoLabels::locInfoLabels(list)), u"C"_s);
    }

    void labelPicks_data() {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("loc");
        QTest::addColumn<QString>("en");
        const QByteArray three = R"([{"lang":"cs","title":"C"},{"lang":"sk","title":"S"},{"lang":"en","title":"E"}])";
        QTest::newRow("slovak device") << three << int(VxDeviceLanguage::sk) << u"S"_s << u"E"_s;
        QTest::newRow("czech device") << three << int(VxDeviceLanguage::cs) << u"C"_s << u"E"_s;
        QTest::newRow("english device") << three << int(VxDeviceLanguage::en) << u"E"_s << u"E"_s;
        // Without an entry in the device language, the pick falls back to the English entry. If
        // there is no English entry either, nothing is picked.
        QTest::newRow("no entry of the device: english")
            << QByteArray(R"([{"lang":"en","title":"E"}])") << int(VxDeviceLanguage::cs) << u"E"_s << u"E"_s;
        // Language codes match exactly: an entry without lang and one with "EN" are skipped for
        // en.
        QTest::newRow("EN is not en")
            << QByteArray(R"([{"title":"none"},{"lang":"EN","title":"upper"},{"lang":"en","title":"lower"}])")
            << int(VxDeviceLanguage::cs) << u"lower"_s << u"lower"_s;
        // When two entries share a language, the first wins. With no en entry at all, enInfoLabels
        // finds nothing.
        QTest::newRow("first of two") << QByteArray(R"([{"lang":"cs","title":"1"},{"lang":"cs","title":"2"}])")
                                      << int(VxDeviceLanguage::cs) << u"1"_s << u"(none)"_s;
        QTest::newRow("neither") << QByteArray(R"([{"lang":"de","title":"D"}])") << int(VxDeviceLanguage::sk)
                                 << u"(none)"_s << u"(none)"_s;
        QTest::newRow("empty list") << QByteArray("[]") << int(VxDeviceLanguage::cs) << u"(none)"_s << u"(none)"_s;
    }
    void labelPicks() {
        QFETCH(QByteArray, list);
        QFETCH(int, language);
        QFETCH(QString, loc);
        QFETCH(QString, en);
        const auto all = entries(list);
        QCOMPARE(titleOf(VxI18NInfoLabels::locInfoLabels(all, VxDeviceLanguage(language))), loc);
        QCOMPARE(titleOf(VxI18NInfoLabels::enInfoLabels(all)), en);
    }
};

QTEST_GUILESS_MAIN(TestLabels)
#include "tst_labels.moc"
