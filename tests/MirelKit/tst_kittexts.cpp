// The kit's own texts: the bundle compiled into the library, its tables, and the lookup.
#include "MirelKit/VxFilterModel.h"
#include "MirelKit/resource_bundle_accessor.h"

#include <QSet>
#include <QTest>

#include "KitHints.h"

#include <memory>

using namespace MirelKit;
using namespace Qt::StringLiterals;

namespace {
// A one-case enum that exists only to drive the enum overload of localized() through the two
// specializations below.
enum class Letters { b };
} // namespace

// Supplies the raw text "b" for Letters::b. Together with the prefix below, it forms the lookup
// key.
template <> struct MirelKit::RawTexts<Letters> {
    static constexpr QLatin1StringView name{"Letters"};
    static constexpr std::array values{QLatin1StringView("b")};
};
// With this prefix, Letters::b looks up "a.b". No table holds that key.
template <> struct MirelKit::LocalizedPrefix<Letters> { static constexpr QLatin1StringView prefix{"a."}; };

class TestKitTexts : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<KitHints> m_hints;

private slots:
    void init() { m_hints = std::make_unique<KitHints>(); }
    void cleanup() { m_hints.reset(); }

    void textsOfThePreferredLanguage() {
        QCOMPARE(KitBundle::shared().localization(), u"cs"_s); // TAVIO_LANGUAGES=cs-CZ,en-US
        QCOMPARE(localized(u"mirelKit.season"_s), u"Série"_s);
        QCOMPARE(localized(u"mirelKit.genre.sci-fi"_s), u"Sci-Fi"_s);
        // Keys that are found leave no hint.
        QVERIFY(m_hints->lines.isEmpty());
    }

    void missingKeyGivesTheKeyAndAHintEveryTime() {
        QCOMPARE(localized(u"mirelKit.nothing"_s), u"mirelKit.nothing"_s);
        QCOMPARE(localized(u"mirelKit.nothing"_s), u"mirelKit.nothing"_s);
        const QString line = u"📘❕: Localization MirelKit: \"mirelKit.nothing\"=\"mirelKit.nothing\";"_s;
        // Misses are not deduplicated: each of the two lookups returns the key and adds its own
        // hint line.
        QCOMPARE(m_hints->lines, (QStringList{line, line}));
    }

    // A table whose text is its key (left untranslated) counts it as missing: the key and the hint.
    void textEqualToItsKeyCountsAsMissing() {
        // "zz" is a table that holds "mirelKit.untranslated" with itself as the text. text()
        // returns that stored text, and only localized() treats it as missing.
        const KitBundle table(u"zz"_s);
        QCOMPARE(table.text(u"mirelKit.untranslated"_s), u"mirelKit.untranslated"_s);
        QCOMPARE(localized(table, u"mirelKit.translated"_s), u"Přeloženo"_s);
        QVERIFY(m_hints->lines.isEmpty());
        QCOMPARE(localized(table, u"mirelKit.untranslated"_s), u"mirelKit.untranslated"_s);
        QCOMPARE(m_hints->lines,
                 QStringList{u"📘❕: Localization MirelKit: \"mirelKit.untranslated\"=\"mirelKit.untranslated\";"_s});
    }

    void localizedEnumLooksUpPrefixAndRawText() {
        // The key is the prefix followed by the raw text. Since the key is missing, the key itself
        // comes back along with a hint.
        QCOMPARE(localized(Letters::b), u"a.b"_s);
        QCOMPARE(m_hints->lines, QStringList{u"📘❕: Localization MirelKit: \"a.b\"=\"a.b\";"_s});
    }

    void preferredLocalization_data() {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("localization");
        // Every entry is tried in order, not only the first. "de-DE" has no table, so "sk-SK"
        // picks sk.
        QTest::newRow("first provided language wins") << QStringList{u"de-DE"_s, u"sk-SK"_s, u"cs"_s} << u"sk"_s;
        // Only the language part counts, compared without regard to case.
        QTest::newRow("region and case ignored") << QStringList{u"CS-cz"_s} << u"cs"_s;
        QTest::newRow("english") << QStringList{u"en-GB"_s, u"cs"_s} << u"en"_s;
        // When no listed language has a table, or the list is empty, the result is English.
        QTest::newRow("none provided") << QStringList{u"de"_s, u"pl-PL"_s} << u"en"_s;
        QTest::newRow("no languages") << QStringList{} << u"en"_s;
    }
    void preferredLocalization() {
        QFETCH(QStringList, preferred);
        QFETCH(QString, localization);
        QCOMPARE(KitBundle::preferredLocalization(preferred), localization);
    }

    // Every table is compiled into the library and holds the same keys, each with a text of its own.
    void tablesAreCompleteInEveryLanguage() {
        const KitBundle english(u"en"_s);
        QCOMPARE(english.text(u"mirelKit.season"_s), u"Season"_s);
        QCOMPARE(english.text(u"mirelKit.episode"_s), u"Episode"_s);
        QCOMPARE(english.text(u"mirelKit.genre"_s), u"Genre"_s);
        const QStringList keys = english.keys();
        // Every provided language must have exactly the English key set, with each text non-empty
        // and different from its key.
        for (const QString &localization : KitBundle::localizations()) {
            const KitBundle bundle(localization);
            const QStringList other = bundle.keys();
            QCOMPARE(QSet<QString>(other.cbegin(), other.cend()), QSet<QString>(keys.cbegin(), keys.cend()));
            for (const QString &key : other) {
                QVERIFY2(key.startsWith(u"mirelKit."_s), qPrintable(key));
                const QString text = *bundle.text(key);
                QVERIFY2(!text.isEmpty() && text != key, qPrintable(localization + u' ' + key));
            }
        }
        for (const VxGenere genre : allCases<VxGenere>()) { // the catalogue's genre names have texts
            // Each genre's key is its raw value with spaces turned into hyphens and lower-cased,
            // so "Fairy Tale" would look up "mirelKit.genre.fairy-tale".
            const QString key = u"mirelKit.genre."_s + QString(rawValue(genre)).replace(u' ', u'-').toLower();
            QVERIFY2(english.text(key), qPrintable(key));
        }
        QCOMPARE(KitBundle(u"sk"_s).text(u"mirelKit.genre.fairy-tale"_s), u"Rozprávka"_s);
        QCOMPARE(KitBundle(u"xx"_s).keys(), QStringList{}); // a language it does not provide: no texts
    }
};

QTEST_GUILESS_MAIN(TestKitTexts)
#include "tst_kittexts.moc"
