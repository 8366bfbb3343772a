/*
 * Tests a JSON decoder and encoder through small model types. Labels, Record, Page and Count each
 * build themselves from a JsonValue with a static fromJson, using the required, optional and value
 * accessors of JsonObject. Labels also writes itself through JsonWriter. decodeJson<T> returns a
 * Result whose error can be viewed as a JsonError carrying a kind, a dotted path and a
 * description, and encodeJson returns bytes. Data-driven slots pair a _data function that fills
 * columns with a test that fetches them. Several tests use QJsonDocument as the reference for
 * string contents and for what counts as valid text.
 */
#include "platform/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::JsonError;
using platform::JsonObject;
using platform::JsonValue;
using platform::JsonWriter;

namespace {

// A small model shaped like the catalogue's: a page of records with nested labels.
struct Labels {
    std::optional<qint64> year;
    std::optional<QString> title;
    // Defaults to an empty list when the key is absent, because fromJson reads it with value and a
    // {} default.
    QStringList genre;
    std::optional<bool> hdr;
    // Stored under the key "parent_titles"; a null element stays as std::nullopt rather than
    // failing or being dropped.
    QList<std::optional<QString>> parents;

    // The braced initializer fills members in declaration order, so the accessor calls must stay
    // in the same order as the fields. Per the tests below, optional gives nullopt for both a
    // missing key and a null value, while a value of the wrong type fails the decode instead of
    // falling back.
    static Labels fromJson(const JsonValue &value) {
        const JsonObject o = value.toObject();
        return {o.optional<qint64>("year"_L1), o.optional<QString>("title"_L1), o.value<QStringList>("genre"_L1, {}),
                o.optional<bool>("hdr"_L1), o.value<QList<std::optional<QString>>>("parent_titles"_L1, {})};
    }
    // Keys are written in call order; the encoder test shows that absent optionals are left out
    // entirely, while empty lists are still written as [].
    void toJson(JsonWriter &w) const {
        w.beginObject();
        w.field("year"_L1, year);
        w.field("title"_L1, title);
        w.field("genre"_L1, genre);
        w.field("hdr"_L1, hdr);
        w.field("parent_titles"_L1, parents);
        w.endObject();
    }
};

struct Record {
    QString id;
    std::optional<double> score;
    Labels labels;

    // Reading "info_labels" through required<Labels> hands the nested value to Labels::fromJson.
    // The failure paths in the tests, such as data[3]._source.info_labels.year, show that member,
    // required and list elements each extend the reported path.
    static Record fromJson(const JsonValue &value) {
        const JsonObject o = value.toObject();
        QString id = o.required<QString>("_id"_L1);
        std::optional<double> score = o.optional<double>("_score"_L1);
        const JsonObject source = o.member("_source"_L1).toObject();
        return {std::move(id), score, source.required<Labels>("info_labels"_L1)};
    }
};

// The data list has no per-record recovery: one bad record fails the whole Page decode.
struct Page {
    std::optional<qint64> totalCount;
    QList<Record> data;
    static Page fromJson(const JsonValue &value) {
        const JsonObject o = value.toObject();
        return {o.optional<qint64>("totalCount"_L1), o.value<QList<Record>>("data"_L1, {})};
    }
};

// With a required key, a missing key reports KeyNotFound and a null value reports ValueNotFound; a
// top level that is not an object reports TypeMismatch.
struct Count {
    qint64 count;
    static Count fromJson(const JsonValue &value) { return {value.toObject().required<qint64>("count"_L1)}; }
};

// Returns a default-constructed JsonError when the result succeeded or holds some other error
// type, so callers can read kind and path without a null check. The static gives the returned
// reference a lifetime beyond the call.
const JsonError &errorOf(const platform::Result<Page> &result) {
    static const JsonError none;
    const JsonError *e = result.ok() ? nullptr : result.error().as<JsonError>();
    return e ? *e : none;
}

// Builds a page of four records with ids r0 to r3. The first three carry {"year": 2015} and the
// fourth carries the given labels, so any decoding failure points at data[3]. For example, i = 0
// yields {"_id": "r0", "_source": {"info_labels": {"year": 2015}}}, and only later records get a
// leading comma.
QByteArray pageWithFourth(const QByteArray &fourthLabels) {
    QByteArray records;
    for (int i = 0; i < 4; ++i) {
        const QByteArray labels = i == 3 ? fourthLabels : QByteArray(R"({"year": 2015})");
        records += (i ? "," : "") + QByteArray(R"({"_id": "r)") + QByteArray::number(i) +
                   R"(", "_source": {"info_labels": )" + labels + "}}";
    }
    return R"({"totalCount": 4, "data": [)" + records + "]}";
}

} // namespace

class TestJson : public QObject {
    Q_OBJECT

private slots:
    // Key lookup is case-sensitive, so "Year" counts as missing; unrelated keys, even ones holding
    // nested nulls, are skipped without error.
    void nullAndMissingLeaveOptionalsAbsent_data() {
        QTest::addColumn<QByteArray>("labels");
        QTest::addColumn<bool>("hasYear");
        QTest::addColumn<bool>("hasTitle");
        QTest::newRow("both present") << QByteArray(R"({"year": 2015, "title": "Kráska"})") << true << true;
        QTest::newRow("missing keys") << QByteArray("{}") << false << false;
        QTest::newRow("null values") << QByteArray(R"({"year": null, "title": null})") << false << false;
        QTest::newRow("keys differ in case") << QByteArray(R"({"Year": 2015, "TITLE": "x"})") << false << false;
        QTest::newRow("unknown keys ignored")
            << QByteArray(R"({"year": 1, "extra": [1, {"a": null}]})") << true << false;
    }
    void nullAndMissingLeaveOptionalsAbsent() {
        QFETCH(QByteArray, labels);
        QFETCH(bool, hasYear);
        QFETCH(bool, hasTitle);
        // None of the rows has "genre", so every row also checks that the list defaulted to empty.
        const auto result = platform::decodeJson<Labels>(labels);
        QVERIFY(result.ok());
        QCOMPARE(result.value().year.has_value(), hasYear);
        QCOMPARE(result.value().title.has_value(), hasTitle);
        // Only the "both present" row has a title, so the exact text check is limited to it.
        if (hasTitle)
            QCOMPARE(*result.value().title, u"Kráska"_s);
        QVERIFY(result.value().genre.isEmpty());
    }

    void requiredKeyMissingOrNullFails_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("description");
        QTest::newRow("missing") << QByteArray("{}") << int(JsonError::Kind::KeyNotFound)
                                 << u"count: the required key \"count\" is missing"_s;
        QTest::newRow("null") << QByteArray(R"({"count": null})") << int(JsonError::Kind::ValueNotFound)
                              << u"count: expected a whole number but found null"_s;
        QTest::newRow("not an object") << QByteArray("[1]") << int(JsonError::Kind::TypeMismatch)
                                       << u"top level: expected an object but found an array"_s;
    }
    // Each row checks both the error kind and the full description, including its "top level" or
    // key prefix.
    void requiredKeyMissingOrNullFails() {
        QFETCH(QByteArray, json);
        QFETCH(int, kind);
        QFETCH(QString, description);
        const auto result = platform::decodeJson<Count>(json);
        QVERIFY(!result.ok());
        const JsonError *error = result.error().as<JsonError>();
        QVERIFY(error);
        QCOMPARE(int(error->kind), kind);
        QCOMPARE(result.error().description(), description);
    }

    void wrongTypeFailsTheWholePage_data() {
        QTest::addColumn<QByteArray>("labels");
        QTest::addColumn<QString>("description");
        // Every row's description starts with this path, because pageWithFourth always puts the
        // bad labels in the fourth record.
        const QString at = u"data[3]._source.info_labels."_s;
        QTest::newRow("text for an integer")
            << QByteArray(R"({"year": "2015"})") << at + u"year: expected a whole number but found a string"_s;
        QTest::newRow("array for an integer")
            << QByteArray(R"({"year": [2015]})") << at + u"year: expected a whole number but found an array"_s;
        QTest::newRow("bool for an integer")
            << QByteArray(R"({"year": true})") << at + u"year: expected a whole number but found a boolean"_s;
        QTest::newRow("number for text") << QByteArray(R"({"title": 5})")
                                         << at + u"title: expected a string but found a number 5"_s;
        QTest::newRow("text for a list") << QByteArray(R"({"genre": "Drama"})")
                                         << at + u"genre: expected an array but found a string"_s;
        QTest::newRow("number inside a list")
            << QByteArray(R"({"genre": ["Drama", 3]})") << at + u"genre[1]: expected a string but found a number 3"_s;
        QTest::newRow("null inside a list of texts")
            << QByteArray(R"({"genre": [null]})") << at + u"genre[0]: expected a string but found null"_s;
        QTest::newRow("number for a flag")
            << QByteArray(R"({"hdr": 1})") << at + u"hdr: expected a boolean but found a number 1"_s;
        // A number with a fractional part is a type mismatch for an integer field, and the message
        // quotes the number as written.
        QTest::newRow("fractional integer")
            << QByteArray(R"({"year": 2015.5})") << at + u"year: expected a whole number but found a number 2015.5"_s;
        QTest::newRow("integer beyond 64 bits")
            << QByteArray(R"({"year": 9223372036854775808})")
            << at + u"year: the number 9223372036854775808 does not fit in a 64-bit integer"_s;
    }
    void wrongTypeFailsTheWholePage() {
        QFETCH(QByteArray, labels);
        QFETCH(QString, description);
        const auto result = platform::decodeJson<Page>(pageWithFourth(labels));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().description(), description);
        // The input is valid JSON, so the failure must come from decoding and must never be
        // reported as a Syntax error.
        QVERIFY(errorOf(result).kind != JsonError::Kind::Syntax);

        // The same records without the bad one decode: the failure is that record's alone.
        const auto good = platform::decodeJson<Page>(pageWithFourth(R"({"year": 1})"));
        QVERIFY(good.ok());
        QCOMPARE(good.value().data.size(), 4);
    }

    void listOfOptionalTextsKeepsNulls() {
        // The empty string must decode as a present value, distinct from the null beside it.
        const auto result = platform::decodeJson<Labels>(R"({"parent_titles": ["a", null, ""]})");
        QVERIFY(result.ok());
        const QList<std::optional<QString>> expected{u"a"_s, std::nullopt, u""_s};
        QCOMPARE(result.value().parents, expected);
    }

    // Integers must be read exactly rather than through a double: 2^53 + 1 cannot be held in a
    // double, yet it must round-trip. A value written with a fraction or exponent is accepted when
    // it is whole; for example, 92233720368547758070e-1 is exactly the qint64 maximum. Zero with a
    // huge exponent is still zero, but 1 with a huge exponent must be rejected rather than
    // overflow.
    void integersAreExact_data() {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("value");
        QTest::newRow("largest") << QByteArray("9223372036854775807") << true << std::numeric_limits<qint64>::max();
        QTest::newRow("smallest") << QByteArray("-9223372036854775808") << true << std::numeric_limits<qint64>::min();
        QTest::newRow("largest + 1") << QByteArray("9223372036854775808") << false << qint64(0);
        QTest::newRow("smallest - 1") << QByteArray("-9223372036854775809") << false << qint64(0);
        QTest::newRow("2^64 does not wrap") << QByteArray("18446744073709551616") << false << qint64(0);
        QTest::newRow("2^53 + 1 not rounded") << QByteArray("9007199254740993") << true << qint64(9007199254740993);
        QTest::newRow("whole with fraction") << QByteArray("2015.0") << true << qint64(2015);
        QTest::newRow("whole with exponent") << QByteArray("2.015e3") << true << qint64(2015);
        QTest::newRow("exact beyond double precision")
            << QByteArray("9007199254740993.0") << true << qint64(9007199254740993);
        QTest::newRow("largest as decimal")
            << QByteArray("92233720368547758070e-1") << true << std::numeric_limits<qint64>::max();
        QTest::newRow("fraction") << QByteArray("2015.5") << false << qint64(0);
        QTest::newRow("tiny fraction a double would lose") << QByteArray("1.00000000000000001") << false << qint64(0);
        QTest::newRow("negative exponent") << QByteArray("1e-5") << false << qint64(0);
        QTest::newRow("huge exponent") << QByteArray("1e999999999999") << false << qint64(0);
        QTest::newRow("zero with huge exponent") << QByteArray("0e999999999999") << true << qint64(0);
        QTest::newRow("negative zero") << QByteArray("-0") << true << qint64(0);
    }
    // Every failing row must be a TypeMismatch whose description starts with the key path.
    void integersAreExact() {
        QFETCH(QByteArray, number);
        QFETCH(bool, ok);
        QFETCH(qint64, value);
        const auto result = platform::decodeJson<Count>(R"({"count": )" + number + "}");
        QCOMPARE(result.ok(), ok);
        if (ok) {
            QCOMPARE(result.value().count, value);
        } else {
            QCOMPARE(int(result.error().as<JsonError>()->kind), int(JsonError::Kind::TypeMismatch));
            QVERIFY(result.error().description().startsWith(u"count: "_s));
        }
    }

    // Narrow targets check their own range: 2147483647 is the int maximum, and one more must fail
    // with the number named in the message.
    void narrowIntegersCheckTheirRange() {
        QVERIFY(platform::decodeJson<int>("2147483647").ok());
        const auto tooBig = platform::decodeJson<int>("2147483648");
        QVERIFY(!tooBig.ok());
        QVERIFY(tooBig.error().description().contains(u"2147483648"_s));
    }

    // A double target accepts integer syntax and exponents. 1e400 is beyond double range and must
    // fail rather than become infinity, and a quoted number is not accepted.
    void decimalsReadIntegersAndFractions() {
        QCOMPARE(platform::decodeJson<double>("7").value(), 7.0);
        QCOMPARE(platform::decodeJson<double>("-1.25e2").value(), -125.0);
        QCOMPARE(platform::decodeJson<double>("0.1").value(), 0.1);
        QVERIFY(!platform::decodeJson<double>("1e400").ok());
        QVERIFY(!platform::decodeJson<double>("\"7\"").ok());
    }

    void codingPathNamesTheFailingValue() {
        // The fixture's second record has a fractional year, so the path names index 1.
        QFile file(QStringLiteral(TAVIO_TEST_DATA_DIR "/page_bad_year.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto result = platform::decodeJson<Page>(file.readAll());
        QVERIFY(!result.ok());
        QCOMPARE(errorOf(result).path, u"data[1]._source.info_labels.year"_s);
        QCOMPARE(result.error().description(),
                 u"data[1]._source.info_labels.year: expected a whole number but found a number 1999.5"_s);
    }

    void customFailuresCarryThePath() {
        // Local type whose decoder always reports a custom failure through the value it read,
        // which gives the DataCorrupted kind.
        struct Date {
            static Date fromJson(const JsonValue &v) {
                const JsonValue text = v.toObject().member("premiered"_L1);
                text.fail(u"Date: "_s + text.toString() + u" does not match format expected for premiered."_s);
            }
        };
        const auto result = platform::decodeJson<QList<Date>>(R"([{"premiered": "13.03.2015"}])");
        QVERIFY(!result.ok());
        QCOMPARE(int(result.error().as<JsonError>()->kind), int(JsonError::Kind::DataCorrupted));
        // At a top-level array the path starts with the index, with no leading dot, and the key
        // follows it.
        QCOMPARE(result.error().description(),
                 u"[0].premiered: Date: 13.03.2015 does not match format expected for premiered."_s);
    }

    void lastOfRepeatedKeysWins() {
        // Duplicate keys are allowed, and the later value replaces the earlier one.
        const auto result = platform::decodeJson<Count>(R"({"count": 1, "count": 2})");
        QVERIFY(result.ok());
        QCOMPARE(result.value().count, 2);
    }

    void stringsMatchQtsReading_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("ascii") << QByteArray(R"("plain")");
        QTest::newRow("czech") << QByteArray(R"("Příliš žluťoučký kůň")");
        QTest::newRow("escapes") << QByteArray("\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"");
        QTest::newRow("unicode escapes") << QByteArray("\"\\u0159\\u00e1\\u20AC\"");
        QTest::newRow("surrogate pair") << QByteArray("\"\\ud83c\\udfac film\"");
        QTest::newRow("four-byte utf-8") << QByteArray("\"\xF0\x9F\x8E\xAC\"");
        QTest::newRow("empty") << QByteArray(R"("")");
    }
    void stringsMatchQtsReading() {
        QFETCH(QByteArray, json);
        const auto ours = platform::decodeJson<QString>(json);
        QVERIFY(ours.ok());
        // The string is wrapped in an array so Qt's document parser will take it as a top-level
        // value.
        const QJsonDocument qt = QJsonDocument::fromJson("[" + json + "]");
        QCOMPARE(ours.value(), qt.array().at(0).toString());
    }

    void rejectsWhatIsNotJson_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("blank") << QByteArray("  ");
        QTest::newRow("trailing comma") << QByteArray("[1,]");
        QTest::newRow("trailing comma in object") << QByteArray(R"({"a":1,})");
        QTest::newRow("leading zero") << QByteArray("[01]");
        QTest::newRow("bare fraction") << QByteArray("[.5]");
        QTest::newRow("plus sign") << QByteArray("[+1]");
        QTest::newRow("NaN") << QByteArray("[NaN]");
        QTest::newRow("single quotes") << QByteArray("['a']");
        QTest::newRow("unquoted key") << QByteArray("{a:1}");
        QTest::newRow("missing colon") << QByteArray(R"({"a" 1})");
        QTest::newRow("unterminated string") << QByteArray("[\"abc");
        QTest::newRow("unterminated array") << QByteArray("[1, 2");
        QTest::newRow("control character") << QByteArray("[\"a\tb\"]");
        QTest::newRow("bad escape") << QByteArray("[\"\\x41\"]");
        QTest::newRow("short unicode escape") << QByteArray("[\"\\u12\"]");
        QTest::newRow("lone high surrogate") << QByteArray("[\"\\ud83c\"]");
        QTest::newRow("lone low surrogate") << QByteArray("[\"\\udfac\"]");
        QTest::newRow("invalid utf-8") << QByteArray("[\"\xC3\x28\"]");
        QTest::newRow("overlong utf-8") << QByteArray("[\"\xC0\xAF\"]");
        QTest::newRow("utf-8 surrogate") << QByteArray("[\"\xED\xA0\x80\"]");
        QTest::newRow("truncated utf-8") << QByteArray("[\"\xE2\x82\"]");
        QTest::newRow("two values") << QByteArray("{} {}");
        QTest::newRow("text after the value") << QByteArray("[1] x");
        QTest::newRow("true misspelled") << QByteArray("[tru]");
        // Nesting 600 arrays deep must be refused as a syntax error rather than followed
        // recursively.
        QTest::newRow("too deep") << QByteArray(600, '[') + QByteArray(600, ']');
    }
    void rejectsWhatIsNotJson() {
        QFETCH(QByteArray, json);
        // A list of strings accepts the shape of the valid rows, so any failure can only come from
        // the text itself.
        const auto result = platform::decodeJson<QList<QString>>(json);
        QVERIFY(!result.ok());
        const JsonError *error = result.error().as<JsonError>();
        QVERIFY(error);
        QCOMPARE(int(error->kind), int(JsonError::Kind::Syntax));
        // Every syntax error must report a position; the description is printed on failure to help
        // diagnose it.
        QVERIFY2(result.error().description().contains(u"line 1, column"_s), qPrintable(result.error().description()));
    }

    void syntaxErrorsGiveLineAndColumn() {
        // _id holds a number, but the text is refused before any decoding happens, so the error is
        // syntax and not a type mismatch.
        const auto result = platform::decodeJson<Page>("{\n  \"data\": [\n    {\"_id\": 1,}\n  ]\n}");
        QVERIFY(!result.ok());
        QCOMPARE(result.error().description(),
                 u"The data is not valid JSON: expected a string as the object key at line 3, column 15 (byte 28)"_s);
    }

    // Random single-byte damage to a realistic page: never a crash, and never accepted where Qt's own
    // parser refuses the text.
    void damagedDocumentsNeverCrash() {
        QFile file(QStringLiteral(TAVIO_TEST_DATA_DIR "/page_bad_year.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();
        // A fixed seed makes the same sequence of damage repeat on every run.
        QRandomGenerator random(20240611);
        // Each entry is a single byte used to replace one byte of the page.
        static const char replacements[] = "{}[]\",:\\0123456789.eE-+ \n\x01\x80\xC3\xFFtfnu";
        for (int i = 0; i < 3000; ++i) {
            QByteArray damaged = original;
            // Picks one byte position anywhere in the file for this iteration's damage.
            const int at = random.bounded(int(damaged.size()));
            // One in four iterations deletes a byte instead of replacing it, which also shifts
            // every later byte.
            if (random.bounded(4) == 0)
                damaged.remove(at, 1);
            else
                damaged[at] = replacements[random.bounded(int(sizeof replacements - 1))];
            QJsonParseError qtError;
            // Qt's verdict on the same damaged bytes is taken first as the reference.
            QJsonDocument::fromJson(damaged, &qtError);
            try {
                // Parse failures surface here as a thrown JsonError, which the catch below
                // absorbs.
                const platform::JsonDocument doc(damaged);
                // Once our parser has accepted the text, Qt must also have accepted it or reported
                // IllegalValue; the damaged text is printed on failure.
                QVERIFY2(qtError.error == QJsonParseError::NoError || qtError.error == QJsonParseError::IllegalValue,
                         damaged.constData());
                (void)Page::fromJson(doc.root());
            } catch (const JsonError &) {
            }
        }
    }

    void encoderWritesPresentFieldsOnlyInOrder() {
        Labels labels;
        labels.year = 2015;
        labels.genre = {u"Drama"_s};
        // The unset title and hdr are omitted, while the empty parents list still appears as [].
        QCOMPARE(platform::encodeJson(labels), QByteArray(R"({"year":2015,"genre":["Drama"],"parent_titles":[]})"));

        labels.year.reset();
        // The quote, newline and backslash must be escaped. The expected text keeps the non-ASCII
        // letter unescaped, and toUtf8 turns it into the raw bytes being compared.
        labels.title = u"Řeka \"1\"\n\\"_s;
        labels.hdr = false;
        labels.parents = {std::nullopt, u"x"_s};
        QCOMPARE(
            platform::encodeJson(labels),
            u"{\"title\":\"Řeka \\\"1\\\"\\n\\\\\",\"genre\":[\"Drama\"],\"hdr\":false,\"parent_titles\":[null,\"x\"]}"_s
                .toUtf8());
    }

    // Round trip at the edges: the qint64 minimum, a control character, a tab and a character
    // outside the basic plane. Qt must accept the output before it is decoded back.
    void encodedOutputDecodesToTheSameValues() {
        Labels labels;
        labels.year = std::numeric_limits<qint64>::min();
        labels.title = u"\u0001 tab\t \U0001F3AC"_s;
        labels.genre = {u""_s, u"Sci-Fi"_s};
        labels.parents = {u"a"_s, std::nullopt};
        const QByteArray json = platform::encodeJson(labels);
        QVERIFY(!QJsonDocument::fromJson(json).isNull());
        const auto back = platform::decodeJson<Labels>(json);
        QVERIFY(back.ok());
        QCOMPARE(back.value().year, labels.year);
        QCOMPARE(back.value().title, labels.title);
        QCOMPARE(back.value().genre, labels.genre);
        QCOMPARE(back.value().parents, labels.parents);
    }

    // Doubles are written with the shortest digits that read back to the same value. Infinity has
    // no JSON form, so it becomes null, and 1/3 must survive an encode and decode cycle exactly.
    void encoderWritesShortestExactDecimals() {
        QCOMPARE(platform::encodeJson(0.1), QByteArray("0.1"));
        QCOMPARE(platform::encodeJson(7.0), QByteArray("7"));
        QCOMPARE(platform::encodeJson(6133.057), QByteArray("6133.057"));
        QCOMPARE(platform::encodeJson(std::numeric_limits<double>::infinity()), QByteArray("null"));
        QCOMPARE(platform::decodeJson<double>(platform::encodeJson(1.0 / 3)).value(), 1.0 / 3);
    }

    void mapsKeepEveryMember() {
        const auto result = platform::decodeJson<QMap<QString, qint64>>("{\"b\": 2, \"a\\u00e1\": 1}");
        QVERIFY(result.ok());
        const QMap<QString, qint64> expected{{u"b"_s, 2}, {u"aá"_s, 1}};
        QCOMPARE(result.value(), expected);
        // Output follows QMap's sorted key order, so "a" comes before "b". The non-ASCII key is
        // written as raw UTF-8 bytes rather than as an escape.
        QCOMPARE(platform::encodeJson(expected), QByteArray("{\"a\xC3\xA1\":1,\"b\":2}"));
    }
};

// Runs the tests without creating a GUI application. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
