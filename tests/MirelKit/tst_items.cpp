// Catalogue items: the item interface, shows, seasons and episodes, on a Czech device (cs-CZ) in
// Europe/Prague.
#include "MirelKit/Vx2Service.h"
#include "MirelKit/VxDeviceLanguage.h"
#include "MirelKit/VxEpisode.h"
#include "MirelKit/VxSeason.h"
#include "MirelKit/VxShow.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include "KitHints.h"

#include <memory>

using namespace MirelKit;
using namespace Qt::StringLiterals;

// Registers std::optional<QString> with the meta-type system, so the descriptions and genres rows
// can carry it as a QTest column and read it back with QFETCH.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A record's JSON: its info labels (besides mediatype), i18n entries and further source keys.
QByteArray mediaJson(const QByteArray &id, const QByteArray &type, const QByteArray &labels = {},
                     const QByteArray &i18n = "[]", const QByteArray &source = {}) {
    // Builds
    // {"_id":id,"_source":{"info_labels":{"mediatype":type,labels},"i18n_info_labels":i18n,source}}.
    // A comma comes before labels and source only when they are non-empty, so callers pass bare
    // key:value fragments. For example, mediaJson("2","season") gives
    // {"_id":"2","_source":{"info_labels":{"mediatype":"season"},"i18n_info_labels":[]}}.
    return R"({"_id":")" + id + "\",\"_source\":{\"info_labels\":{\"mediatype\":\"" + type + '"' +
           (labels.isEmpty() ? "" : "," + labels) + R"(},"i18n_info_labels":)" + i18n +
           (source.isEmpty() ? "" : "," + source) + "}}";
}

VxMedia media(const QByteArray &id, const QByteArray &type, const QByteArray &labels = {},
              const QByteArray &i18n = "[]", const QByteArray &source = {}) {
    // Decodes the text built by mediaJson into the VxMedia record that shows are constructed from
    // and that seasons and episodes are made from.
    return platform::decodeJsonOrThrow<VxMedia>(mediaJson(id, type, labels, i18n, source));
}

// Info-label fragment with episode 4 of season 2. These numbers come back as "4 - Epizoda" and "2
// - Série" when no title applies, and from number() and seasonNumber().
const QByteArray kFullEpisode = "\"episode\":4,\"season\":2";
// Source-level fragment that gives tvShowID() "show1". A season or an episode made without it is
// refused, as refusedRecords shows.
const QByteArray kRoot = "\"root_parent\":\"show1\"";

QString urlOf(const std::optional<VxSizableImageURL> &url) {
    // Turns an absent optional image URL into "(none)", so a missing image and a present one
    // compare as plain strings.
    return url ? url->urlString() : u"(none)"_s;
}

} // namespace

class TestItems : public QObject {
    Q_OBJECT

private:
    // init() recreates the collector before each test and each data row, and cleanup() drops it
    // afterwards, so the hint counts checked in genres start from zero on every row.
    std::unique_ptr<KitHints> m_hints;

private slots:
    void init() { m_hints = std::make_unique<KitHints>(); }
    void cleanup() { m_hints.reset(); }

    void showTitle_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("labels");
        QTest::addColumn<QByteArray>("i18n");
        QTest::addColumn<QString>("title");
        // The device is Czech, so the cs entry gives the title even though the en entry comes
        // first in the list.
        QTest::newRow("device language") << QByteArray("movie") << QByteArray()
                                         << QByteArray(R"([{"lang":"en","title":"E"},{"lang":"cs","title":"C"}])")
                                         << u"C"_s;
        QTest::newRow("only english") << QByteArray("tvshow") << QByteArray()
                                      << QByteArray(R"([{"lang":"en","title":"E"}])") << u"E"_s;
        // A cs entry without a title yields "Unknown title" and does not fall back to the English
        // entry. Seasons and episodes behave differently here (see seasonAndEpisodeTitlesDiffer).
        QTest::newRow("czech entry without title")
            << QByteArray("movie") << QByteArray() << QByteArray(R"([{"lang":"cs"},{"lang":"en","title":"E"}])")
            << u"Unknown title"_s;
        QTest::newRow("no usable labels") << QByteArray("movie") << QByteArray()
                                          << QByteArray(R"([{"lang":"de","title":"D"}])") << u"Unknown title"_s;
        // With no usable labels, a season's title is its number, " - ", then the localized word:
        // season 3 gives "3 - Série".
        QTest::newRow("season with number")
            << QByteArray("season") << QByteArray("\"season\":3") << QByteArray("[]") << u"3 - Série"_s;
        QTest::newRow("season without number")
            << QByteArray("season") << QByteArray() << QByteArray("[]") << u"Série"_s;
        // The number is printed as received, sign included: -1 gives "-1 - Epizoda".
        QTest::newRow("episode with number")
            << QByteArray("episode") << QByteArray("\"episode\":-1") << QByteArray("[]") << u"-1 - Epizoda"_s;
        QTest::newRow("episode without number")
            << QByteArray("episode") << QByteArray() << QByteArray("[]") << u"Epizoda"_s;
    }
    void showTitle() {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, labels);
        QFETCH(QByteArray, i18n);
        QFETCH(QString, title);
        const VxShow show(media("id", type, labels, i18n));
        QCOMPARE(show.title(), title);
        // Also checks that VxShow keeps the record's media type for every row, season and episode
        // included.
        QCOMPARE(QString(rawValue(show.mediaType())), QString::fromLatin1(type));
    }

    void showWithoutLabelsHasEmptyArtwork() {
        // The only entry is German, so neither English nor device-language labels exist and every
        // artwork and description getter has nothing to read.
        const VxShow show(media("id", "movie", {}, R"([{"lang":"de","plot":"p","art":{"poster":"x"}}])"));
        QVERIFY(!show.enInfoLabels() && !show.locInfoLabels());
        QVERIFY(!show.desc() && !show.poster() && !show.fanart());
        QVERIFY(!show.banner().urlString());
        // Banner, logo and thumb return a value even when nothing is known, but that value is
        // empty. Poster, fanart and desc are optionals and are simply absent.
        QVERIFY(show.logo().isEmpty() && show.thumb().isEmpty());
    }

    void artworkFallsBackToEnglish() {
        // Artwork falls back per key from the Czech entry to the English one. A null cs poster
        // takes "en-p", while the cs fanart "cs-f" is kept. Banner and logo exist only in English,
        // so they come from there.
        const QByteArray i18n =
            "[{\"lang\":\"cs\",\"plot\":\"Děj\",\"art\":{\"fanart\":\"cs-f\",\"poster\":null,\"thumb\":\"\"}},"
            R"({"lang":"en","plot":"Plot","art":{"poster":"en-p","fanart":"en-f","banner":"en-b","clearlogo":"en-l"}}])";
        const VxShow show(media("id", "movie", {}, i18n));
        QCOMPARE(urlOf(show.poster()), u"en-p"_s);
        QCOMPARE(urlOf(show.fanart()), u"cs-f"_s);
        QCOMPARE(show.thumb().urlString(), u""_s); // an empty text decoded is present: no fallback
        QCOMPARE(show.banner().urlString(), u"en-b"_s);
        QCOMPARE(show.logo().urlString(), u"en-l"_s);
        QCOMPARE(show.desc(), u"Děj"_s);

        // A Czech entry with no art object at all still lets each key fall back, so the poster
        // comes from English.
        const VxShow noCzechArt(media("id", "movie", {}, R"([{"lang":"cs"},{"lang":"en","art":{"poster":"en-p"}}])"));
        QCOMPARE(urlOf(noCzechArt.poster()), u"en-p"_s);
        QVERIFY(!noCzechArt.desc()); // no plot in the device language, and no fallback to English
    }

    void descriptions_data() {
        QTest::addColumn<QByteArray>("labels");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<std::optional<QString>>("audio");
        QTest::addColumn<std::optional<QString>>("subtitles");
        QTest::addColumn<std::optional<QString>>("duration");
        QTest::addColumn<std::optional<QString>>("year");
        using S = std::optional<QString>;
        // Audio codes are upper-cased and joined with ", " in received order, duplicates kept:
        // [cs,en,cs] gives "CS, EN, CS". An empty subtitles map gives "" rather than no value.
        // 3600 s gives "1 h 0 min", because the hours part appears once a full hour is reached.
        QTest::newRow("languages and an hour")
            << QByteArray("\"duration\":3600,\"year\":2015")
            << QByteArray("\"available_streams\":{\"count\":2,\"languages\":{\"audio\":{\"map\":[\"cs\",\"en\",\"cs\"]}"
                          ",\"subtitles\":{\"map\":[]}}}")
            << S(u"CS, EN, CS"_s) << S(u""_s) << S(u"1 h 0 min"_s) << S(u"2015"_s);
        // 3599 s is 59 whole minutes, so only "59 min". With no languages object, neither audio
        // nor subtitles has a description.
        QTest::newRow("just under an hour")
            << QByteArray("\"duration\":3599") << QByteArray("\"available_streams\":{\"count\":0}") << S() << S()
            << S(u"59 min"_s) << S();
        // 5460 s is 91 minutes, so "1 h 31 min". A year of -5 is printed as is. An audio object
        // without a map gives no description.
        QTest::newRow("hours and minutes")
            << QByteArray("\"duration\":5460,\"year\":-5")
            << QByteArray("\"available_streams\":{\"count\":1,\"languages\":{\"audio\":{}}}") << S() << S()
            << S(u"1 h 31 min"_s) << S(u"-5"_s);
        // Neither labels nor source keys are given, so all four descriptions are absent.
        QTest::newRow("nothing") << QByteArray() << QByteArray() << S() << S() << S() << S();
    }
    void descriptions() {
        QFETCH(QByteArray, labels);
        QFETCH(QByteArray, source);
        QFETCH(std::optional<QString>, audio);
        QFETCH(std::optional<QString>, subtitles);
        QFETCH(std::optional<QString>, duration);
        QFETCH(std::optional<QString>, year);
        const VxShow show(media("id", "movie", labels, "[]", source));
        // Comparing optionals keeps absent and empty text as different outcomes.
        QCOMPARE(show.audioDescription(), audio);
        QCOMPARE(show.subtitlesDescription(), subtitles);
        QCOMPARE(show.durationDescription(), duration);
        QCOMPARE(show.yearDescription(), year);
    }

    // The device language is settled once per process: the English forms are checked by a run of this
    // test on an English device (en-US), started from here.
    void durationInEnglish_data() {
        QTest::addColumn<QByteArray>("labels");
        QTest::addColumn<QString>("duration");
        // The English forms drop the spaces and shorten the units ("1h 0m" against the Czech "1 h
        // 0 min").
        QTest::newRow("an hour") << QByteArray("\"duration\":3600") << u"1h 0m"_s;
        QTest::newRow("just under an hour") << QByteArray("\"duration\":3599") << u"59m"_s;
        QTest::newRow("hours and minutes") << QByteArray("\"duration\":5460") << u"1h 31m"_s;
        // 59 s gives "0m", a zero minute count, not an absent description.
        QTest::newRow("under a minute") << QByteArray("\"duration\":59") << u"0m"_s;
    }
    void durationInEnglish() {
        QFETCH(QByteArray, labels);
        QFETCH(QString, duration);
        // In the Czech parent run, each row starts a child run of this same executable. In the
        // child, the language is English, so it skips this branch and checks the value at the end.
        if (currentDeviceLanguage() != VxDeviceLanguage::en) {
            QProcess english;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // The child's device language comes from this variable, because it is settled once per
            // process (see the comment above durationInEnglish_data).
            environment.insert(u"TAVIO_LANGUAGES"_s, u"en-US"_s);
            english.setProcessEnvironment(environment);
            english.setProcessChannelMode(QProcess::MergedChannels);
            // QtTest runs just one data row when given "function:tag", so the child checks only
            // the current row.
            english.start(QCoreApplication::applicationFilePath(),
                          {u"durationInEnglish:"_s + QString::fromUtf8(QTest::currentDataTag())});
            // A child that runs longer than 60 s fails the row.
            QVERIFY(english.waitForFinished(60000));
            // The child exits with code 0 only when its checks passed. Its merged stdout and
            // stderr become the failure message.
            QVERIFY2(english.exitStatus() == QProcess::NormalExit && english.exitCode() == 0,
                     english.readAll().constData());
            return;
        }
        QCOMPARE(VxShow(media("id", "movie", labels)).durationDescription(), duration);
    }

    void genres_data() {
        QTest::addColumn<QByteArray>("genres");
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<int>("hints");
        // Known genre names are mapped to kit texts and joined after the "Žánr: " prefix: "Science
        // Fiction" becomes "Sci-Fi".
        QTest::newRow("kit texts") << QByteArray(R"(["Science Fiction","Drama"])")
                                   << std::optional(u"Žánr: Sci-Fi, Drama"_s) << 0;
        // Duplicates are removed after mapping. "Sci-Fi" and "Science Fiction" both give "Sci-Fi",
        // and both fairy-tale spellings give "Pohádka", each shown once in first-seen order.
        QTest::newRow("same text once") << QByteArray(R"(["Sci-Fi","Science Fiction","Fairy Tale","Fairytale"])")
                                        << std::optional(u"Žánr: Sci-Fi, Pohádka"_s) << 0;
        // Names without a kit text stay as received, so both case variants remain. Each lookup
        // misses and leaves a hint, two in all, and the key is lower-cased in both.
        QTest::newRow("no kit texts: names as received, both")
            << QByteArray(R"(["Zombie","zombie"])") << std::optional(u"Žánr: Zombie, zombie"_s) << 2;
        QTest::newRow("empty list") << QByteArray("[]") << std::optional(u"Žánr: "_s) << 0;
        // An empty array still gives the prefix. Only a null genre gives no description.
        QTest::newRow("no genres") << QByteArray("null") << std::optional<QString>() << 0;
    }
    void genres() {
        QFETCH(QByteArray, genres);
        QFETCH(std::optional<QString>, text);
        QFETCH(int, hints);
        const VxShow show(media("id", "movie", "\"genre\":" + genres));
        QCOMPARE(show.genresDescription(), text);
        // The number of hint lines counts the genre lookups that found no text.
        QCOMPARE(m_hints->lines.size(), hints);
        if (hints)
            QCOMPARE(m_hints->lines.first(),
                     u"📘❕: Localization MirelKit: \"mirelKit.genre.zombie\"=\"mirelKit.genre.zombie\";"_s);
    }

    void itemsAreEqualByIdAlone() {
        // The records share the id "same" but differ in type, year and title. Equality and qHash
        // both ignore everything but the id.
        const VxShow a(media("same", "movie", {}, R"([{"lang":"cs","title":"A"}])"));
        const VxShow b(media("same", "tvshow", "\"year\":1", R"([{"lang":"cs","title":"B"}])"));
        const VxShow c(media("other", "movie", {}, R"([{"lang":"cs","title":"A"}])"));
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(!(a == c));
        // The sample collection has three shows, where the first and the third share the id of
        // VxMedia::mock().
        const QList<VxShow> three = VxShow::mockCollection();
        QCOMPARE(three.size(), 3);
        QCOMPARE(three.at(0), three.at(2));
        QCOMPARE(three.at(0).id(), VxMedia::mock()->id());
    }

    void interfaceReadsTheRecord() {
        const VxShow show(media("id", "movie", "\"year\":2019", "[]",
                                "\"ratings\":{\"csfd\":{\"rating\":7.9}},\"cast\":[{\"name\":\"Eva\"}],"
                                "\"videos\":[{\"type\":\"trailer\",\"url\":\"https://youtube.com/x\"}]"));
        // Reads through the VxMediaItem interface, so these values come from the shared record. A
        // rating of 7.9 is shown as the percentage "79 %".
        const VxMediaItem &item = show;
        QCOMPARE(item.ratings()->csfd()->percentage(), u"79 %"_s);
        QCOMPARE(item.trailer(), u"https://youtube.com/x"_s);
        QCOMPARE(item.year(), 2019);
        QCOMPARE(item.cast().first().name(), u"Eva"_s);
    }

    void refusedRecords_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("labels");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("seasonError"); // empty: accepted
        QTest::addColumn<QString>("episodeError");
        // Season checks run in this order: type, number, root parent. An episode record with a
        // number and a parent is still refused as a season because of its type.
        QTest::newRow("full episode") << QByteArray("episode") << kFullEpisode << kRoot
                                      << u"Failed Season - wrong show type"_s << u""_s;
        QTest::newRow("full season") << QByteArray("season") << kFullEpisode << kRoot << u""_s
                                     << u"Failed episode: wrong type"_s;
        QTest::newRow("movie") << QByteArray("movie") << kFullEpisode << kRoot << u"Failed Season - wrong show type"_s
                               << u"Failed episode: wrong type"_s;
        // With both number and parent missing, only the missing number is reported, since it is
        // checked before the parent.
        QTest::newRow("season without number or parent")
            << QByteArray("season") << QByteArray() << QByteArray() << u"Failed Season - no number"_s
            << u"Failed episode: wrong type"_s;
        QTest::newRow("season without parent")
            << QByteArray("season") << QByteArray("\"season\":1") << QByteArray()
            << u"Failed Season - no root parent id"_s << u"Failed episode: wrong type"_s;
        // Season number 0 and an empty root_parent are both accepted: only the key's presence is
        // required.
        QTest::newRow("season with an empty parent")
            << QByteArray("season") << QByteArray("\"season\":0") << QByteArray("\"root_parent\":\"\"") << u""_s
            << u"Failed episode: wrong type"_s;
        // Episode checks run in this order: type, episode number, tv show id, season number. Each
        // row below adds one more field and moves to the next message.
        QTest::newRow("bare episode") << QByteArray("episode") << QByteArray() << QByteArray()
                                      << u"Failed Season - wrong show type"_s << u"Failed episode: missing number"_s;
        QTest::newRow("episode number only")
            << QByteArray("episode") << QByteArray("\"episode\":1") << QByteArray()
            << u"Failed Season - wrong show type"_s << u"Failed episode: missing tv show id"_s;
        QTest::newRow("episode without season")
            << QByteArray("episode") << QByteArray("\"episode\":1") << kRoot << u"Failed Season - wrong show type"_s
            << u" Failed episode: missing season number"_s;
    }
    void refusedRecords() {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, labels);
        QFETCH(QByteArray, source);
        QFETCH(QString, seasonError);
        QFETCH(QString, episodeError);
        const VxMedia record = media("id", type, labels, "[]", source);
        const platform::Result<VxSeason> season = VxSeason::make(record);
        const platform::Result<VxEpisode> episode = VxEpisode::make(record);
        // Each result is either accepted, shown as an empty string, or carries the expected
        // description. The error must also be of the maker's own error type.
        QCOMPARE(season.ok() ? QString() : season.error().description(), seasonError);
        QCOMPARE(episode.ok() ? QString() : episode.error().description(), episodeError);
        if (!season.ok())
            QVERIFY(season.error().is<VxSeason::SeasonError>());
        if (!episode.ok())
            QVERIFY(episode.error().is<VxEpisode::EpisodeError>());
    }

    void seasonValues() {
        // A season without premiered or dateadded gets the current time when it is made. The two
        // reads of the clock bracket that moment.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const VxSeason bare = VxSeason::make(media("s0", "season", "\"season\":0", "[]", kRoot)).value();
        QCOMPARE(bare.number(), 0);
        QCOMPARE(bare.title(), u"0 - Série"_s);
        // episodesCount() comes from the source's children_count and is 0 when that key is
        // missing.
        QCOMPARE(bare.episodesCount(), 0);
        QCOMPARE(bare.tvShowID(), u"show1"_s);
        QCOMPARE(bare.mediaType(), VxMediaType::season);
        QVERIFY(bare.premiered() >= before && bare.premiered() <= QDateTime::currentDateTimeUtc());
        QVERIFY(bare.dateAdded() >= before && bare.dateAdded() <= QDateTime::currentDateTimeUtc());

        const VxSeason dated =
            VxSeason::make(media("s1", "season",
                                 "\"season\":1,\"premiered\":\"2021-09-06\",\"dateadded\":\"2021-09-07 20:15:00\"",
                                 "[]", QByteArray("\"children_count\":10,") + kRoot))
                .value();
        QCOMPARE(dated.episodesCount(), 10);
        // Dates are read in Europe/Prague. Midnight on 2021-09-06 in summer time (UTC+2) is 22:00
        // UTC the day before, and 20:15 is 18:15 UTC.
        QCOMPARE(dated.premiered().toUTC().toString(Qt::ISODate), u"2021-09-05T22:00:00Z"_s);
        QCOMPARE(dated.dateAdded().toUTC().toString(Qt::ISODate), u"2021-09-07T18:15:00Z"_s);
    }

    void seasonAndEpisodeTitlesDiffer_data() {
        QTest::addColumn<QByteArray>("i18n");
        QTest::addColumn<QString>("season");
        QTest::addColumn<QString>("episode");
        // Given a cs entry without a title, the season falls back to its numbered title, while the
        // episode takes the English title.
        QTest::newRow("czech entry without title")
            << QByteArray(R"([{"lang":"cs"},{"lang":"en","title":"E"}])") << u"2 - Série"_s << u"E"_s;
        QTest::newRow("no czech entry") << QByteArray(R"([{"lang":"en","title":"E"}])") << u"E"_s << u"E"_s;
        QTest::newRow("czech title") << QByteArray(R"([{"lang":"cs","title":"C"},{"lang":"en","title":"E"}])") << u"C"_s
                                     << u"C"_s;
        // An empty Czech title is used as is, for both types.
        QTest::newRow("empty czech title") << QByteArray("[{\"lang\":\"cs\",\"title\":\"\"}]") << u""_s << u""_s;
        // With no entries, both types use their numbered titles from kFullEpisode.
        QTest::newRow("no labels") << QByteArray("[]") << u"2 - Série"_s << u"4 - Epizoda"_s;
    }
    void seasonAndEpisodeTitlesDiffer() {
        QFETCH(QByteArray, i18n);
        QFETCH(QString, season);
        QFETCH(QString, episode);
        QCOMPARE(VxSeason::make(media("s", "season", kFullEpisode, i18n, kRoot)).value().title(), season);
        const VxEpisode e = VxEpisode::make(media("e", "episode", kFullEpisode, i18n, kRoot)).value();
        QCOMPARE(e.title(), episode);
        QCOMPARE(e.number(), 4);
        QCOMPARE(e.seasonNumber(), 2);
        QCOMPARE(e.tvShowID(), u"show1"_s);
    }

    // What the service delivers for a page of episodes: a season record and an episode without a
    // season number are left out, the rest keep their order.
    void pageMappingDropsRefusedRecordsInOrder() {
        // Record 2 is a season and record 4 has no season number, so making an episode fails for
        // both.
        const QList<QByteArray> records{mediaJson("1", "episode", kFullEpisode, "[]", kRoot), mediaJson("2", "season"),
                                        mediaJson("3", "episode", kFullEpisode, "[]", kRoot),
                                        mediaJson("4", "episode", "\"episode\":1", "[]", kRoot),
                                        mediaJson("5", "episode", kFullEpisode, "[]", kRoot)};
        // The records are wrapped as the "data" array of a filter result, the form the service
        // hands to validItemsFrom.
        const auto page = platform::decodeJsonOrThrow<VxFilterResult>("{\"data\":[" + records.join(',') + "]}");
        QStringList ids;
        for (const VxEpisode &episode : Vx2Service::validItemsFrom<VxEpisode>(page))
            ids.append(episode.id());
        QCOMPARE(ids, (QStringList{u"1"_s, u"3"_s, u"5"_s}));
    }

    void seasonsAndEpisodesAreEqualById() {
        // Seasons and episodes also compare by id alone: numbers and titles differ here, yet a
        // equals b.
        const VxSeason a = VxSeason::make(media("x", "season", "\"season\":1", "[]", kRoot)).value();
        const VxSeason b =
            VxSeason::make(media("x", "season", "\"season\":9", R"([{"lang":"cs","title":"T"}])", kRoot)).value();
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        const VxEpisode c = VxEpisode::make(media("y", "episode", kFullEpisode, "[]", kRoot)).value();
        const VxEpisode d = VxEpisode::make(media("z", "episode", kFullEpisode, "[]", kRoot)).value();
        QVERIFY(!(c == d));
    }

    void samplesStand() {
        const std::optional<VxSeason> season = VxSeason::mock();
        QVERIFY(season);
        QCOMPARE(season->title(), u"1. série"_s);
        QCOMPARE(season->episodesCount(), 10);
        const std::optional<VxEpisode> episode = VxEpisode::mock();
        QVERIFY(episode);
        QCOMPARE(episode->title(), u"Noční služba"_s);
        // Unlike a season's premiered(), an episode's is optional, hence the arrow.
        QCOMPARE(episode->premiered()->toUTC().toString(Qt::ISODate), u"2021-09-05T22:00:00Z"_s);
        const QList<VxSeason> seasons = VxSeason::mockCollection();
        QCOMPARE(seasons.size(), 3);
        // The first two sample seasons share an id, so they compare equal.
        QCOMPARE(seasons.at(0), seasons.at(1));
        QCOMPARE(VxEpisode::mockCollection().size(), 3);
        QCOMPARE(VxShow::mock()->title(), u"Tichá zátoka"_s);
    }
};

// A QCoreApplication-based main, which durationInEnglish needs for applicationFilePath.
QTEST_GUILESS_MAIN(TestItems)
#include "tst_items.moc"
