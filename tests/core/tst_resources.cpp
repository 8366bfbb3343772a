// The app's texts, navigation vocabularies and theme: the lookup with its prefix rule and
// missing-key line, the three string tables, the device language, and the bundled assets.
#include "Tavio_tvOS/core/Localization.h"
#include "Tavio_tvOS/core/MenuItem.h"
#include "Tavio_tvOS/core/TabBarItem.h"
#include "Tavio_tvOS/core/Texts.h"
#include "Tavio_tvOS/core/Theme.h"
#include "platform/Device.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QSet>
#include <QTest>

#include "CoreLines.h"

#include <memory>

using namespace tavio;
using namespace Qt::StringLiterals;

namespace {
// Builds the exact line expected when a key has no entry: the key is written twice, as
// "key"="key"; after a fixed marker, so a test can compare whole lines rather than search for the
// key.
QString missingLine(const QString &key) {
    return u"📘❕: Localization missing: \""_s + key + u"\"=\""_s + key + u"\";"_s;
}

// One row per language the app has a table for.
void addLanguageRows() {
    // Rows come from StringTable::localizations(), so every table the app reports gets a row with
    // no edit here, and a data-driven test runs once per language.
    QTest::addColumn<QString>("language");
    for (const QString &language : StringTable::localizations())
        QTest::newRow(qPrintable(language)) << language;
}
} // namespace

class TestResources : public QObject {
    Q_OBJECT

private:
    // Recreated in init() for each test function, so its lines list starts empty every time; the
    // tests compare that list against missingLine() results.
    std::unique_ptr<CoreLines> m_lines;

private slots:
    // Every test starts in English, whatever language an earlier test or data row left as the
    // shared localization.
    void init() {
        StringTable::setLocalization(u"en"_s);
        m_lines = std::make_unique<CoreLines>();
    }
    // The prefix and the device's preferred languages are process-wide, so they are reset here;
    // otherwise a prefix set by one test would change every later lookup.
    void cleanup() {
        m_lines.reset();
        Resource::setTextPrefix({});
        platform::Device::resetForTesting();
    }

    // The "Action" row and the "no entry" rows both return their key, but only the absent keys
    // print a line: a lookup is judged by whether the table has an entry, not by whether the text
    // differs from the key.
    void lookup_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("missingLine");
        QTest::newRow("english") << u"en"_s << u"button_logon"_s << u"Log in"_s << false;
        QTest::newRow("czech") << u"cs"_s << u"button_logon"_s << u"Přihlásit se"_s << false;
        QTest::newRow("slovak") << u"sk"_s << u"series"_s << u"Seriály"_s << false;
        QTest::newRow("odd key spelling") << u"cs"_s << u"to-watch-the-content-you-need-to-have-a-vip-accoun"_s
                                          << u"Ke sledování potřebujete účet Webshare s VIP členstvím."_s << false;
        QTest::newRow("translation equal to its key") << u"en"_s << u"Action"_s << u"Action"_s << false;
        QTest::newRow("no entry gives the key") << u"cs"_s << u"button_nothing"_s << u"button_nothing"_s << true;
        QTest::newRow("keys are case-sensitive") << u"cs"_s << u"BUTTON_LOGON"_s << u"BUTTON_LOGON"_s << true;
    }
    void lookup() {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QString, result);
        QFETCH(bool, missingLine);
        StringTable::setLocalization(language);
        QCOMPARE(localized(key), result);
        // The column variable missingLine hides the helper of the same name, so the helper is
        // reached through the global scope.
        QCOMPARE(m_lines->lines, missingLine ? QStringList{::missingLine(key)} : QStringList{});
    }

    // The prefix applies to enum keys and item titles. In Czech, "Movies" gives "Filmy", but with
    // prefix "x." the lookup asks for "x.Movies", which has no entry, so the prefixed key itself
    // comes back and a missing line is printed.
    void prefixGoesInFrontOfEnumKeysAndTitlesOnly() {
        StringTable::setLocalization(u"cs"_s);
        QCOMPARE(localized(Resource::Text::movies), u"Filmy"_s);
        Resource::setTextPrefix(u"x."_s);
        QCOMPARE(localized(Resource::Text::movies), u"x.Movies"_s);
        QCOMPARE(title(TabBarItem::movies), u"x.Movies"_s);
        QCOMPARE(title(MenuItem::popular), u"x.popular"_s);
        QCOMPARE(Texts().localized(u"series"_s), u"x.series"_s);
        // The declarative text view of a key ignores the prefix and never prints.
        QCOMPARE(sharedText(Resource::Text::movies), u"Filmy"_s);
        // Neither sharedText() nor Texts().text() adds a line, so the list holds exactly four: two
        // for "x.Movies" (localized() and the tab title), then "x.popular" and "x.series", in call
        // order.
        QCOMPARE(Texts().text(u"Movies"_s), u"Filmy"_s);
        QCOMPARE(m_lines->lines, (QStringList{missingLine(u"x.Movies"_s), missingLine(u"x.Movies"_s),
                                              missingLine(u"x.popular"_s), missingLine(u"x.series"_s)}));
    }

    // "Error Occured" has no Resource::Text case, yet text() returns it unchanged in English and
    // translates it in Slovak, printing nothing either way.
    void sharedTextShowsAnAbsentKeyAsWritten() {
        QCOMPARE(Texts().text(u"Error Occured"_s), u"Error Occured"_s);
        StringTable::setLocalization(u"sk"_s);
        QCOMPARE(Texts().text(u"Error Occured"_s), u"Vyskytla sa chyba"_s);
        QVERIFY(m_lines->lines.isEmpty());
    }

    void everyTableHoldsEveryKey_data() { addLanguageRows(); }
    // Each Resource::Text case must have an entry whose text is not blank after trimming; an entry
    // made only of spaces fails the second check.
    void everyTableHoldsEveryKey() {
        QFETCH(QString, language);
        const StringTable table(language);
        QSet<QString> keys;
        for (Resource::Text text : MirelKit::allCases<Resource::Text>()) {
            const QString key = MirelKit::rawValue(text);
            QVERIFY2(table.text(key).has_value(), qPrintable(language + u": no text for "_s + key));
            QVERIFY2(!table.text(key)->trimmed().isEmpty(), qPrintable(key));
            keys.insert(key);
        }
        // The keys are gathered in a set, so two cases sharing one raw value would bring the count
        // below 150, as would adding or removing a case.
        QCOMPARE(keys.size(), 150);
        // The update notice formats its message with two arguments.
        const QString message = *table.text(u"new_version_message"_s);
        QVERIFY(message.contains(u"%1"_s) && message.contains(u"%2"_s));
        // A table holds nothing beyond the keys, the alert title and the app's own texts.
        keys.insert(u"Error Occured"_s);
        for (const QString &key : StringTable::screenKeys()) {
            QVERIFY2(table.text(key).has_value() && !table.text(key)->trimmed().isEmpty(),
                     qPrintable(language + u": no text for "_s + key));
            keys.insert(key);
        }
        // The allowed keys are the enum's raw values, "Error Occured" and screenKeys(); any other
        // key in a table fails as stray.
        for (const QString &key : table.keys())
            QVERIFY2(keys.contains(key), qPrintable(language + u": stray key "_s + key));
    }

    // Only English keys are counted. A key adds one to sameAsEnglish if either the Czech or the
    // Slovak text equals English, and optionals with no value compare equal, so a key absent from
    // both tables also counts.
    void translationsAreTranslated() {
        // Czech and Slovak differ from English, and from each other, for most texts.
        const StringTable en(u"en"_s), cs(u"cs"_s), sk(u"sk"_s);
        int sameAsEnglish = 0, czechEqualsSlovak = 0;
        for (const QString &key : en.keys()) {
            sameAsEnglish += cs.text(key) == en.text(key) || sk.text(key) == en.text(key);
            czechEqualsSlovak += cs.text(key) == sk.text(key);
        }
        QVERIFY2(sameAsEnglish < 30, qPrintable(QString::number(sameAsEnglish)));
        QVERIFY2(czechEqualsSlovak < 60, qPrintable(QString::number(czechEqualsSlovak)));
    }

    // Case names and raw strings differ: "movies" maps to movies2 and "Movies" to movies, and
    // matching is case-sensitive. Lookups must go through rawValue(), never the case name.
    void textCasesMatchTheirRawTextExactly() {
        QCOMPARE(MirelKit::fromRawValue<Resource::Text>(u"movies"), Resource::Text::movies2);
        QCOMPARE(MirelKit::fromRawValue<Resource::Text>(u"Movies"), Resource::Text::movies);
        QCOMPARE(MirelKit::fromRawValue<Resource::Text>(u"MOVIES"), std::nullopt);
        QCOMPARE(MirelKit::rawValue(Resource::Text::related), "releated"_L1);
        QCOMPARE(MirelKit::rawValue(Resource::Text::last_speedTest_resutl), "last_speedTest_result"_L1);
        QCOMPARE(MirelKit::rawValue(Resource::Text::new_version_messsage), "new_version_message"_L1);
        QCOMPARE(MirelKit::rawValue(Resource::Text::short_), "Short"_L1);
        QCOMPARE(MirelKit::fromRawValue<TabBarVariant>(u"Native"), std::nullopt);
        QCOMPARE(MirelKit::fromRawValue<TabBarVariant>(u"custom"), TabBarVariant::custom);
    }

    // Only the first preferred language counts, and a region suffix is dropped ("cs-CZ" gives
    // "cs"); a first language with no table, or an empty list, gives "en" even when a later entry
    // has a table.
    void deviceLanguage_data() {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("language");
        QTest::newRow("czech") << QStringList{u"cs-CZ"_s, u"en"_s} << u"cs"_s;
        QTest::newRow("slovak") << QStringList{u"sk"_s} << u"sk"_s;
        QTest::newRow("only the first language counts") << QStringList{u"de-DE"_s, u"cs"_s} << u"en"_s;
        QTest::newRow("none") << QStringList{} << u"en"_s;
    }
    void deviceLanguage() {
        QFETCH(QStringList, preferred);
        QFETCH(QString, language);
        platform::Device::setPreferredLanguagesForTesting(preferred);
        // An empty localization makes the shared table choose the device's language rather than
        // keep the one init() set.
        StringTable::setLocalization({});
        QCOMPARE(StringTable::shared().localization(), language);
        QCOMPARE(Texts().language(), language);
    }

    void tabBarItems_data() {
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("english");
        QTest::newRow("search") << 0 << u"search"_s << u"Search"_s;
        QTest::newRow("movies") << 1 << u"Movies"_s << u"Movies"_s;
        QTest::newRow("tvShows") << 2 << u"series"_s << u"TV Shows"_s;
        QTest::newRow("concerts") << 3 << u"concerts"_s << u"Concerts"_s;
        QTest::newRow("trakt") << 4 << u"trakt"_s << u"Trakt"_s;
        QTest::newRow("settings") << 5 << u"settings"_s << u"Settings"_s;
    }
    // A raw value round-trips through fromRawValue() and rawValue(), and it is also the item's
    // index in allCases(), so the order of allCases() must follow the raw values.
    void tabBarItems() {
        QFETCH(int, raw);
        QFETCH(QString, key);
        QFETCH(QString, english);
        const auto item = TabBarItems::fromRawValue(raw);
        QVERIFY(item);
        QCOMPARE(TabBarItems::rawValue(*item), raw);
        QCOMPARE(TabBarItems::allCases().at(raw), *item);
        QCOMPARE(title(*item), english);
        QCOMPARE(Texts().tabBarItemTitle(raw), english);
        // Without a table the title is the key, after one missing-key line.
        StringTable::setLocalization(u"xx"_s);
        QCOMPARE(StringTable::shared().keys(), QStringList{});
        // Lines printed before the switch to "xx" are dropped, so exactly one line from the title
        // below is expected.
        m_lines->lines.clear();
        QCOMPARE(title(*item), key);
        QCOMPARE(m_lines->lines, QStringList{missingLine(key)});
    }

    // The titles every start shows, the tabs' and the home rows', each come from an entry of the
    // viewer's table, which is never reported missing, whatever its text.
    void startTitlesHaveEntries_data() { addLanguageRows(); }
    // The lambda gives "no entry: " plus the key when the table lacks it, a text title() never
    // returns, so a missing entry fails the comparison rather than matching the key that title()
    // would fall back to.
    void startTitlesHaveEntries() {
        QFETCH(QString, language);
        StringTable::setLocalization(language);
        const StringTable table(language);
        const auto entry = [&table](const QString &key) { return table.text(key).value_or(u"no entry: "_s + key); };
        for (TabBarItem item : TabBarItems::allCases())
            QCOMPARE(title(item), entry(TabBarItems::titleKey(item)));
        for (MenuItem item : MenuItems::allCases())
            QCOMPARE(title(item), entry(MenuItems::titleKey(item)));
        QCOMPARE(m_lines->lines, QStringList{});
    }

    void menuItems_data() {
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("czech");
        QTest::newRow("popular") << 0 << u"popular"_s << u"Populární"_s;
        QTest::newRow("trending") << 1 << u"trending"_s << u"Trendy"_s;
        QTest::newRow("mostWatched") << 2 << u"most_watched"_s << u"Nejsledovanější"_s;
        QTest::newRow("news") << 3 << u"new-releases"_s << u"Novinky"_s;
        QTest::newRow("dubbed") << 4 << u"new-dubbed-releases"_s << u"Nově dabované"_s;
        QTest::newRow("lastAdded") << 5 << u"recently-added"_s << u"Naposledy přidané"_s;
        QTest::newRow("genre") << 6 << u"genre"_s << u"Žánr"_s;
        QTest::newRow("watched") << 7 << u"watch_history"_s << u"Historie sledování"_s;
    }
    void menuItems() {
        QFETCH(int, raw);
        QFETCH(QString, key);
        QFETCH(QString, czech);
        StringTable::setLocalization(u"cs"_s);
        const auto item = MenuItems::fromRawValue(raw);
        QVERIFY(item);
        QCOMPARE(MenuItems::allCases().at(raw), *item);
        QCOMPARE(MenuItems::titleKey(*item), key);
        QCOMPARE(title(*item), czech);
        QCOMPARE(Texts().menuItemTitle(raw), czech);
    }

    // Raw values run 0 to 5 for tabs and 0 to 7 for menu items; one past either end, and -1, give
    // no item, and tabBarItemTitle(6) gives an empty string, not a key.
    void rawValuesOutsideTheRangeGiveNoItem() {
        QCOMPARE(TabBarItems::fromRawValue(6), std::nullopt);
        QCOMPARE(TabBarItems::fromRawValue(-1), std::nullopt);
        QCOMPARE(MenuItems::fromRawValue(8), std::nullopt);
        QCOMPARE(MenuItems::fromRawValue(-1), std::nullopt);
        QCOMPARE(TabBarItems::allCases().size(), 6);
        QCOMPARE(MenuItems::allCases().size(), 8);
        QCOMPARE(Texts().tabBarItemTitle(6), QString());
    }

    // Subtitle colours are chosen by their listed strings: "0x00FFFF00" gives yellow, while a
    // string outside the list, such as "yellow", gives transparent rather than an invalid colour.
    // Named colours are case-sensitive, and an unknown name gives an invalid QColor.
    void themeVocabularies() {
        QCOMPARE(Theme::tabBarVariants(), (QStringList{u"native"_s, u"custom"_s}));
        QCOMPARE(Theme::subtitleColors(),
                 (QStringList{u"0x00FFFFFF"_s, u"0x00FFFF00"_s, u"0x00000000"_s, u"0x00FF0000"_s}));
        const Theme theme;
        QCOMPARE(theme.subtitleColor(u"0x00FFFF00"_s), QColor(Qt::yellow));
        QCOMPARE(theme.subtitleColor(u"0x00000000"_s), QColor(Qt::black));
        QCOMPARE(theme.subtitleColor(u"yellow"_s), QColor(Qt::transparent));
        QCOMPARE(theme.color(u"defaultGreen"_s), Theme::defaultGreen());
        QVERIFY(!theme.color(u"DefaultGreen"_s).isValid());
        QCOMPARE(Theme::darkTextColor(), QColor::fromRgbF(0.5f, 0.5f, 0.5f));
        // The alpha is compared as a float, so 0.6f must survive QColor's storage exactly for this
        // to pass.
        QCOMPARE(Theme::lightTextColor().alphaF(), 0.6f);
    }

    void textColorFollowsTheStyle_data() {
        QTest::addColumn<InterfaceStyle>("style");
        QTest::addColumn<QColor>("color");
        QTest::newRow("dark") << InterfaceStyle::dark << QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f);
        QTest::newRow("light") << InterfaceStyle::light << QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.6f);
        QTest::newRow("unspecified") << InterfaceStyle::unspecified << QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.6f);
    }
    // Only the dark style gets opaque grey; light and unspecified both get black at 0.6 alpha, so
    // an unspecified style reads as light.
    void textColorFollowsTheStyle() {
        QFETCH(InterfaceStyle, style);
        QFETCH(QColor, color);
        QCOMPARE(Theme::textColor(style), color);
    }

    void everyImageAssetIsBundled_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("onboardingBacground") << u"onboardingBacground"_s << QSize(1920, 1080);
        QTest::newRow("fanart") << u"fanart"_s << QSize(409, 230);
        QTest::newRow("backgroundImage") << u"backgroundImage"_s << QSize(1920, 1080);
        QTest::newRow("poster") << u"poster"_s << QSize(300, 450);
        QTest::newRow("open_subtitles_logo") << u"open_subtitles_logo"_s << QSize(400, 200);
        QTest::newRow("trakt") << u"trakt"_s << QSize(400, 200);
        QTest::newRow("webshare_logo") << u"webshare_logo"_s << QSize(400, 200);
        QTest::newRow("launchImage") << u"launchImage"_s << QSize(1920, 1080);
    }
    void everyImageAssetIsBundled() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        // Each name resolves to a URL; the upper-case name at the end must give an empty one, so
        // asset names are case-sensitive.
        const QUrl url = Theme().image(name);
        QVERIFY(url.isValid());
        // Putting a colon before the URL's path reads the image from Qt's resource system. size()
        // reads only the header, and read() then checks that the whole image decodes.
        QImageReader reader(u":"_s + url.path());
        QCOMPARE(reader.size(), size);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QVERIFY(Theme().image(name.toUpper()).isEmpty());
    }
};

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
