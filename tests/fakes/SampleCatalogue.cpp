/*
 * Builds the sample run's catalogue from a fixed list of invented titles, so every run serves the
 * same shelf. Each title, season and episode record copies the shape of the first fixture record
 * of its kind, then has its ids, labels, cast, ratings, artwork and streams replaced. One Artist
 * is shared across the whole build, so the artwork list holds each picture path once, in the order
 * it was first placed. addSeasons also fills the parent pages that list a show's seasons and a
 * season's episodes. filmPages derives the ČSFD related and similar links from the same list
 * positions.
 */
#include "tests/fakes/SampleCatalogue.h"

#include "tests/fakes/FakeCatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

namespace fakes {

namespace {

// A season of an invented TV show: its episodes' titles (none: announced, nothing out yet).
struct InventedSeason {
    // An empty list is an announced season: addSeasons gives it an "announced" plot, a
    // children_count of 0 and an empty episode page.
    QList<const char *> episodes;
};

// Titles of our own for the sample shelf, all in English like the rest of the sample. Concerts are
// movies marked as concerts, as the catalogue lists them under their own type.
struct Invented {
    const char *title;
    int year;
    QList<const char *> genres;
    // For a TV show this is one episode's length; the show record's own stream duration is set to
    // 0 instead.
    int minutes; // a TV show's: of one episode
    const char *plot;
    int playCount;
    // Copied unchanged into the "dateadded" label, so it must already be in the form the records
    // use.
    const char *added;
    // Entries that give only the first seven fields stay movies with no seasons, which is why the
    // movie entries leave out the last two.
    enum Kind { movie, concert, tvshow } kind = movie;
    QList<InventedSeason> seasons = {};
};

// Built once, on first call. Each entry's position is its index for titleId, csfdId, ratings,
// cast, premiered and the ČSFD links, so inserting or reordering entries changes all of them.
// Positions 0–19 are movies, 20–23 concerts and 24–27 TV shows.
const QList<Invented> &inventedTitles() {
    static const QList<Invented> titles = {
        {"The Keeper of Gull Rock",
         2019,
         {"Drama"},
         104,
         "On a northern island a lighthouse keeper finds a boat with no crew and a logbook that ends mid-sentence.",
         25100,
         "2024-02-11 19:00:00"},
        {"Two Presses, One Courtyard",
         2021,
         {"Comedy", "Romance"},
         97,
         "Two rival print shops share one wall, one courtyard and, slowly, one apprentice.",
         17440,
         "2024-05-02 08:30:00"},
        {"A Crate Too Heavy for Glass",
         2018,
         {"Thriller", "Crime"},
         118,
         "A customs officer follows a crate of glass that weighs far more than glass should.",
         31220,
         "2023-11-20 21:15:00"},
        {"The Tractor and the Stolen Bell",
         2022,
         {"Adventure"},
         126,
         "Three cousins drive their grandmother's tractor across the country to return a stolen church bell.",
         12870,
         "2024-07-14 12:00:00"},
        {"Keeper of the Town Clocks",
         2017,
         {"Drama", "Family"},
         109,
         "A girl keeps the town's clocks running while her father is away, and the town starts to notice.",
         9650,
         "2023-03-09 10:10:00"},
        {"Garden on a Dead Frequency",
         2023,
         {"Science Fiction"},
         113,
         "A radio engineer hears a garden growing on a frequency nobody uses.",
         28400,
         "2024-09-01 18:45:00"},
        {"One Story per Fare",
         2020,
         {"Drama"},
         92,
         "A night-shift baker and a taxi driver trade one story a night.",
         7320,
         "2022-12-01 06:00:00"},
        {"The Surveyor's Stubborn Mule",
         2016,
         {"Western", "Adventure"},
         131,
         "A surveyor, a mule and a map that three families swear is theirs.",
         5480,
         "2022-08-19 16:20:00"},
        {"Sell the Orchard by Spring",
         2021,
         {"Drama", "Romance"},
         101,
         "An orchard must be sold by spring; the two heirs have not spoken in ten years.",
         14210,
         "2024-01-05 09:00:00"},
        {"The Nine-Fifteen Runs Empty",
         2024,
         {"Thriller"},
         99,
         "A train leaves the depot with nobody in the cab and a timetable nobody wrote.",
         33990,
         "2024-10-28 20:00:00"},
        {"Champion of the Marble Yard",
         2019,
         {"Comedy", "Family"},
         88,
         "A summer-long marble tournament decides who owns the yard.",
         11800,
         "2023-06-30 14:00:00"},
        {"Shops Beneath the Railway Arches",
         2018,
         {"Crime", "Drama"},
         115,
         "A row of small shops under a railway bridge fights a landlord nobody has met.",
         8890,
         "2023-02-14 11:11:00"},
        {"Bottles Answered Thirty Years Late",
         2022,
         {"Romance"},
         106,
         "Letters in bottles, answered thirty years late.",
         16030,
         "2024-04-22 17:30:00"},
        {"The Kite Festival Affair",
         2020,
         {"Comedy"},
         94,
         "An autumn kite festival, a missing prize kite and a very suspicious referee.",
         6770,
         "2023-09-15 15:00:00"},
        {"The Stranger in Every Frame",
         2023,
         {"Drama", "Mystery"},
         121,
         "A photographer finds the same stranger in every picture she took in one summer.",
         22450,
         "2024-08-08 22:00:00"},
        {"A Year at the Flooded Quarry",
         2017,
         {"Documentary"},
         78,
         "A year with the birdwatchers of a flooded quarry.",
         3120,
         "2022-05-05 07:00:00"},
        {"Down from Kestrel Ridge",
         2021,
         {"Action", "Adventure"},
         117,
         "A forest ranger and a poacher have to walk out of the mountains together.",
         19990,
         "2024-03-18 13:40:00"},
        {"The Paper Crane Who Feared Heights",
         2024,
         {"Animation", "Family"},
         84,
         "A paper crane who is afraid of heights is chosen to lead the flock south.",
         27660,
         "2024-11-02 10:00:00"},
        {"Eleven Passengers on Tram Nine",
         2016,
         {"Comedy", "Drama"},
         96,
         "One tram, one day, eleven passengers who will meet again.",
         4410,
         "2022-10-10 08:00:00"},
        {"The Valley That Answers Back",
         2022,
         {"Horror", "Mystery"},
         98,
         "A valley answers every shout, but never in your own voice.",
         15550,
         "2024-06-06 23:00:00"},
        {"Farewell Night at the Malthouse",
         2023,
         {"Music"},
         86,
         "A brass quartet plays its farewell night in an old malthouse hall.",
         3880,
         "2024-05-20 20:00:00",
         Invented::concert},
        {"Chamber Strings at Willow Landing",
         2022,
         {"Music"},
         74,
         "An open-air chamber concert on a summer evening by the river.",
         2210,
         "2024-02-02 20:00:00",
         Invented::concert},
        {"Organ Music for Sleepless Streets",
         2021,
         {"Music"},
         69,
         "Organ music for a city that cannot sleep.",
         1510,
         "2023-12-24 23:59:00",
         Invented::concert},
        {"Ten Drum Bands, No Rain Cover",
         2024,
         {"Music"},
         91,
         "Ten drum bands, one square, no rain cover.",
         4990,
         "2024-09-21 18:00:00",
         Invented::concert},
        {"Ferry After Midnight",
         2024,
         {"Drama", "Crime"},
         52,
         "Each episode, one crossing of a river ferry that runs only after midnight.",
         13300,
         "2024-01-25 21:00:00",
         Invented::tvshow,
         {{{"The Last Crossing", "Fog on the Landing", "A Passenger Without a Ticket", "The Ferryman's Ledger"}},
          {{"High Water", "The Bell on the Far Bank", "Lanterns Out"}}}},
        {"Tomatoes and Neighbours",
         2023,
         {"Comedy"},
         26,
         "Neighbours, tomatoes and the yearly vegetable show.",
         8120,
         "2024-07-01 09:30:00",
         Invented::tvshow,
         {{{"The Hedge Dispute", "Seedlings", "The Giant Marrow", "Judging Day", "Frost Warning"}},
          {{"A New Plot Holder", "The Shed Incident", "Compost Wars"}},
          {}}},
        {"The Lamplighters' Guild",
         2021,
         {"Fantasy", "Family"},
         40,
         "A city that never had electricity, and the guild that keeps its four thousand lamps burning.",
         10480,
         "2023-10-31 18:00:00",
         Invented::tvshow,
         {{{"Wick and Flint", "The Street Without Lamps", "The Price of Oil", "The Guild Hall Vote",
            "Midwinter Lighting", "The Apprentice's Lamp"}}}},
        {"Platform Four, Night Shift",
         2020,
         {"Drama"},
         45,
         "The staff of a small station between the last train and the first.",
         5230,
         "2024-10-05 22:30:00",
         Invented::tvshow,
         {{{"The Last Train", "Lost Property", "Signal Failure"}}}},
    };
    return titles;
}

// Invented people: the cast pool and the crew.
const QStringList &castPool() {
    // 24 names; castOf walks this pool in steps of 5, and 5 shares no factor with 24, so up to 24
    // members of one cast are all different.
    static const QStringList names = {
        QStringLiteral("Odile Prankwell"),      QStringLiteral("Caspar Thistlewood"),
        QStringLiteral("Harriet Quillfeather"), QStringLiteral("Ivo Brankstone"),
        QStringLiteral("Wendeline Marsh-Oddy"), QStringLiteral("Barnaby Quistrum"),
        QStringLiteral("Elspeth Varrow"),       QStringLiteral("Jonty Maplethorpe"),
        QStringLiteral("Philippa Dunmorrow"),   QStringLiteral("Leopold Skerrit"),
        QStringLiteral("Marigold Ashcombe"),    QStringLiteral("Tamsin Orrell"),
        QStringLiteral("Hugo Penhallow"),       QStringLiteral("Agnes Wilderspin"),
        QStringLiteral("Corin Blackladder"),    QStringLiteral("Imogen Saltash"),
        QStringLiteral("Rufus Pellinore"),      QStringLiteral("Delphine Crake"),
        QStringLiteral("Ambrose Tillyard"),     QStringLiteral("Nerys Goodenough"),
        QStringLiteral("Fenwick Larder"),       QStringLiteral("Clemency Hobb"),
        QStringLiteral("Ottoline Farrow-Pike"), QStringLiteral("Silas Wetherup"),
    };
    return names;
}
// labelsOf picks one director and one writer by index % 3, so titles 0, 3, 6 and so on share a
// director.
const QStringList kDirectors = {QStringLiteral("Rowena Kettleby"), QStringLiteral("Matthias Oakenfold"),
                                QStringLiteral("Saoirse Plunkett-Vane")};
const QStringList kWriters = {QStringLiteral("Lettice Drummond-Hay"), QStringLiteral("Piers Ockendon"),
                              QStringLiteral("Bertram Yealand")};
// Cast members get these roles in turn by their order: lead, supporting, guest, then lead again.
const QStringList kRoles = {QStringLiteral("Lead role"), QStringLiteral("Supporting role"),
                            QStringLiteral("Guest role")};

// NFKD splits accented letters into a base letter and a combining mark, and the mark is then
// dropped with every other character outside a-z, 0-9, space and hyphen. Spaces are not collapsed.
// For example, "Ferry After Midnight – Season 1" loses its en dash and becomes
// "ferry-after-midnight--season-1".
QString slugOf(const QString &text) {
    QString slug = text.normalized(QString::NormalizationForm_KD).toLower();
    slug.remove(QRegularExpression(QStringLiteral("[^a-z0-9 -]")));
    slug.replace(QLatin1Char(' '), QLatin1Char('-'));
    return slug;
}

// Ids: titles, seasons and episodes each have a prefix of their own; a child's id carries its
// show's index, so every id is the same on every run.
QString titleId(int index) {
    // The index is written as four zero-padded hex digits after the 20-character prefix. For
    // example, index 26 gives the prefix followed by "001a", 24 characters in all.
    return QStringLiteral("5f3a1c9e8b7d6a5f4e3e%1").arg(index, 4, 16, QLatin1Char('0'));
}
// The show index and the season number are each written as two zero-padded hex digits. For
// example, show 24, season 2 gives the prefix followed by "1802". The prefix differs from
// titleId's in its last digit, so the two kinds of id never collide.
QString seasonId(int show, int season) {
    return QStringLiteral("5f3a1c9e8b7d6a5f4e3f%1%2")
        .arg(show, 2, 16, QLatin1Char('0'))
        .arg(season, 2, 16, QLatin1Char('0'));
}
// Unlike the show index, the season and episode numbers are not padded. For example, show 25,
// season 1, episode 5 gives the prefix followed by "1915". QString::arg fills %1, %2 and %3 in
// turn.
QString episodeId(int show, int season, int episode) {
    return QStringLiteral("5f3a1c9e8b7d6a5f4e40%1%2%3")
        .arg(show, 2, 16, QLatin1Char('0'))
        .arg(season, 1, 16)
        .arg(episode, 1, 16);
}
// For example, index 3 gives "700103". filmPages uses the same numbers for its links, so a page's
// links match the records' "csfd" service ids.
QString csfdId(int index) {
    return QString::number(700100 + index);
}

// Places the sample's pictures on the artwork host. The path carries the name of the one far artwork
// host whose addresses the app takes as sent, so the app loads the picture from here unchanged.
class Artist {
public:
    // An empty base makes place() return bare paths, because an empty QUrl's toString() is empty.
    explicit Artist(QUrl base) : m_base(std::move(base)) {}

    enum class Slot { poster, fanart, person };

    // The address of the picture for `slot` named `name`; only a poster carries a caption, as the app
    // writes the title over a backdrop and the name under a face itself.
    QString place(Slot slot, const QString &name, const QString &caption = {}) {
        // Backdrop is the default: 1280×720. Posters are 500×750 and faces 300×450.
        QByteArray kind = "fanart";
        QSize size(1280, 720);
        if (slot == Slot::poster) {
            kind = "poster";
            size = QSize(500, 750);
        } else if (slot == Slot::person) {
            kind = "person";
            size = QSize(300, 450);
        }
        // The slug holds only characters that percent-encoding leaves alone. For example, a poster
        // for "The Keeper of Gull Rock" goes at
        // "/artworks.thetvdb.com/poster/the-keeper-of-gull-rock.jpg".
        const QByteArray path = "/artworks.thetvdb.com/" + kind + '/' + QUrl::toPercentEncoding(slugOf(name)) + ".jpg";
        // The first placement of a path fixes its size and caption. Later calls with the same slot
        // and slug, such as a cast member in several titles, return the same address and add no
        // second entry.
        if (!m_placed.contains(path)) {
            m_placed.insert(path);
            m_artwork.append({path, size, slot == Slot::poster ? caption : QString()});
        }
        return m_base.toString() + QString::fromLatin1(path);
    }

    // In order of first placement, which is the order sampleCatalogue builds the records in.
    QList<SampleArtwork> artwork() const { return m_artwork; }

private:
    QUrl m_base;
    QSet<QByteArray> m_placed;
    QList<SampleArtwork> m_artwork;
};

// The same English text and pictures under every language the app reads, so the sample reads the
// same whatever the viewer's language.
QJsonArray languageEntries(const QString &title, const QString &plot, const QJsonObject &art) {
    // Three identical entries, one per language. The trailer is always empty here, as the trailer
    // goes in the record's "videos" instead.
    QJsonArray entries;
    for (const char *lang : {"cs", "sk", "en"})
        entries.append(QJsonObject{{QLatin1String("lang"), QLatin1String(lang)},
                                   {QLatin1String("title"), title},
                                   {QLatin1String("plot"), plot},
                                   {QLatin1String("art"), art},
                                   {QLatin1String("trailer"), QString()},
                                   {QLatin1String("parent_titles"), QJsonArray()}});
    return entries;
}

QJsonObject ratings(int index) {
    // ČSFD ratings run from 5.5 to 9.4 and trakt ratings from 5.0 to 9.4. For index 3: ČSFD gives
    // 111 % 40 = 31, so 8.6 with 1733 votes; trakt gives 69 % 45 = 24, so 7.4 with 261 votes.
    // Seasons and episodes use their show's index, so they repeat the show's ratings.
    return {{QLatin1String("csfd"), QJsonObject{{QLatin1String("rating"), 5.5 + (index * 37 % 40) / 10.0},
                                                {QLatin1String("votes"), 800 + index * 311}}},
            {QLatin1String("trakt"), QJsonObject{{QLatin1String("rating"), 5.0 + (index * 23 % 45) / 10.0},
                                                 {QLatin1String("votes"), 120 + index * 47}}}};
}

QJsonArray castOf(int index, int members, Artist &artist) {
    QJsonArray cast;
    for (int k = 0; k < members; ++k) {
        // Member k of title `index` is pool entry (index·3 + k·5) % 24. For title 2, members 0–2
        // are entries 6, 11 and 16: Elspeth Varrow, Tamsin Orrell and Rufus Pellinore. Asking for
        // two members gives the first two of the three, so a show's episodes share the show's lead
        // and supporting cast.
        const QString name = castPool().at((index * 3 + k * 5) % castPool().size());
        cast.append(QJsonObject{{QLatin1String("name"), name},
                                {QLatin1String("role"), kRoles.at(k % kRoles.size())},
                                {QLatin1String("order"), k},
                                {QLatin1String("thumbnail"), artist.place(Artist::Slot::person, name)}});
    }
    return cast;
}

void setDuration(QJsonObject &source, int seconds) {
    // QJsonObject values are copies, so each nested level is changed and then written back,
    // outermost last. Missing levels are created empty.
    QJsonObject info = source.value(QLatin1String("stream_info")).toObject();
    QJsonObject video = info.value(QLatin1String("video")).toObject();
    video.insert(QLatin1String("duration"), double(seconds));
    info.insert(QLatin1String("video"), video);
    source.insert(QLatin1String("stream_info"), info);
}

// Labels every record kind shares, written over the model's so none of the model's own are left.
QJsonObject labelsOf(const QJsonObject &model, const QString &title, const Invented &show, int index) {
    // Starts from the model's labels, so keys not set below stay as the model has them. This
    // includes "mediatype", the key firstOfType chose the model by.
    QJsonObject labels =
        model.value(QLatin1String("_source")).toObject().value(QLatin1String("info_labels")).toObject();
    labels.insert(QLatin1String("originaltitle"), title);
    QJsonArray genres;
    for (const char *genre : show.genres)
        genres.append(QLatin1String(genre));
    labels.insert(QLatin1String("genre"), genres);
    labels.insert(QLatin1String("year"), show.year);
    labels.insert(QLatin1String("duration"), show.minutes * 60);
    // Months come out as 01–09 and days as 10–19, so every date is valid. For example, title 12
    // (2022) gives "2022-04-12".
    labels.insert(QLatin1String("premiered"),
                  QStringLiteral("%1-0%2-1%3").arg(show.year).arg(1 + index % 9).arg(index % 10));
    labels.insert(QLatin1String("dateadded"), QLatin1String(show.added));
    labels.insert(QLatin1String("director"), QJsonArray{kDirectors.at(index % kDirectors.size())});
    labels.insert(QLatin1String("writer"), QJsonArray{kWriters.at(index % kWriters.size())});
    labels.insert(QLatin1String("studio"), QJsonArray{QStringLiteral("Tavio Sample Pictures")});
    return labels;
}

// An invented title, shaped like `model` (a fixture record of the same kind).
QJsonObject titleRecord(const Invented &title, int index, const QJsonObject &model, Artist &artist) {
    // The whole model record is copied first, so any top-level field other than "_id" and
    // "_source" comes from the fixture.
    QJsonObject record = model;
    record.insert(QLatin1String("_id"), titleId(index));
    QJsonObject source = model.value(QLatin1String("_source")).toObject();
    const QString name = QString::fromUtf8(title.title);
    const QString slug = slugOf(name);

    source.insert(QLatin1String("info_labels"), labelsOf(model, name, title, index));
    source.insert(QLatin1String("cast"), castOf(index, 3, artist));
    source.insert(QLatin1String("services"),
                  QJsonObject{{QLatin1String("csfd"), csfdId(index)},
                              {QLatin1String("slug"), QStringLiteral("%1-%2").arg(slug).arg(title.year)}});
    // Only the poster carries the title as a caption; the backdrop gets none.
    const QJsonObject art{{QLatin1String("poster"), artist.place(Artist::Slot::poster, name, name)},
                          {QLatin1String("fanart"), artist.place(Artist::Slot::fanart, name)}};
    source.insert(QLatin1String("i18n_info_labels"), languageEntries(name, QString::fromUtf8(title.plot), art));
    source.insert(QLatin1String("play_count"), title.playCount);
    source.insert(QLatin1String("ratings"), ratings(index));
    // Concerts have no trailer, so the page without a trailer button is in the sample too; any
    // video id opens the sample video site's one trailer.
    QJsonArray videos;
    // The trailer's video id is the title's slug.
    if (title.kind != Invented::concert)
        videos.append(QJsonObject{{QLatin1String("type"), QStringLiteral("trailer")},
                                  {QLatin1String("url"), QStringLiteral("www.youtube.com/watch?v=%1").arg(slug)},
                                  {QLatin1String("lang"), QStringLiteral("en")},
                                  {QLatin1String("name"), QStringLiteral("Trailer")},
                                  {QLatin1String("size"), 1080}});
    source.insert(QLatin1String("videos"), videos);
    // The flag is removed rather than left alone, so a concert flag in the movie model never
    // reaches an ordinary movie.
    if (title.kind == Invented::concert)
        source.insert(QLatin1String("is_concert"), true);
    else
        source.remove(QLatin1String("is_concert"));
    if (title.kind == Invented::tvshow)
        source.insert(QLatin1String("children_count"), int(title.seasons.size()));
    // A show's record has stream duration 0; its "duration" label still holds one episode's
    // length.
    setDuration(source, title.kind == Invented::tvshow ? 0 : title.minutes * 60);
    record.insert(QLatin1String("_source"), source);
    return record;
}

// A season or an episode of the show at `show`, shaped like `model`.
QJsonObject childRecord(const QJsonObject &model, const QString &id, const Invented &show, int showIndex,
                        const QString &title, const QString &plot, const QJsonObject &art) {
    QJsonObject record = model;
    record.insert(QLatin1String("_id"), id);
    QJsonObject source = model.value(QLatin1String("_source")).toObject();
    // The show's genre, year, premiered and dateadded carry over; the per-person and studio labels
    // are dropped for children.
    QJsonObject labels = labelsOf(model, title, show, showIndex);
    labels.remove(QLatin1String("director"));
    labels.remove(QLatin1String("writer"));
    labels.remove(QLatin1String("studio"));
    source.insert(QLatin1String("info_labels"), labels);
    // Empty services, so a season or episode has no ČSFD id or slug of its own.
    source.insert(QLatin1String("services"), QJsonObject());
    source.insert(QLatin1String("i18n_info_labels"), languageEntries(title, plot, art));
    source.insert(QLatin1String("ratings"), ratings(showIndex));
    source.insert(QLatin1String("videos"), QJsonArray());
    // Links the child back to its show's title id, whatever the depth of the child.
    source.insert(QLatin1String("root_parent"), titleId(showIndex));
    record.insert(QLatin1String("_source"), source);
    return record;
}

QByteArray pageOf(const QList<QJsonObject> &records) {
    QJsonArray data;
    for (const QJsonObject &record : records)
        data.append(record);
    // Compact JSON of the form {"totalCount":n,"data":[...]}. An empty list gives totalCount 0 and
    // an empty data array, which is what an announced season's page holds.
    return QJsonDocument(QJsonObject{{QLatin1String("totalCount"), int(records.size())}, {QLatin1String("data"), data}})
        .toJson(QJsonDocument::Compact);
}

// The seasons of an invented show, each with its episodes, and the pages that list them.
void addSeasons(CatalogueRecords &records, const Invented &show, int showIndex, const QJsonObject &seasonModel,
                const QJsonObject &episodeModel, Artist &artist) {
    const QString showName = QString::fromUtf8(show.title);
    QList<QJsonObject> seasons;
    for (int s = 0; s < show.seasons.size(); ++s) {
        const int number = s + 1;
        const QString seasonTitle = QStringLiteral("Season %1").arg(number);
        const QString caption = QStringLiteral("%1 – %2").arg(showName, seasonTitle);
        const QList<const char *> &titles = show.seasons.at(s).episodes;
        // The labels' "originaltitle" is the show's name; only the displayed i18n titles are
        // changed to "Season N" below.
        QJsonObject season = childRecord(
            seasonModel, seasonId(showIndex, number), show, showIndex, showName,
            titles.isEmpty()
                ? QStringLiteral("Season %1 of %2, announced: no episodes are out yet.").arg(number).arg(showName)
                : QStringLiteral("Season %1 of %2.").arg(number).arg(showName),
            {{QLatin1String("poster"), artist.place(Artist::Slot::poster, caption, caption)}});
        QJsonObject source = season.value(QLatin1String("_source")).toObject();
        QJsonArray entries = source.value(QLatin1String("i18n_info_labels")).toArray();
        // Each of the three language entries gets "Season N" as its title in place of the show's
        // name.
        for (qsizetype i = 0; i < entries.size(); ++i) {
            QJsonObject entry = entries.at(i).toObject();
            entry.insert(QLatin1String("title"), seasonTitle);
            entries.replace(i, entry);
        }
        source.insert(QLatin1String("i18n_info_labels"), entries);
        QJsonObject labels = source.value(QLatin1String("info_labels")).toObject();
        labels.insert(QLatin1String("season"), number);
        // Seasons carry no duration label, unlike the show and its episodes.
        labels.remove(QLatin1String("duration"));
        source.insert(QLatin1String("info_labels"), labels);
        source.insert(QLatin1String("cast"), QJsonArray());
        source.insert(QLatin1String("children_count"), int(titles.size()));
        season.insert(QLatin1String("_source"), source);
        seasons.append(season);

        QList<QJsonObject> episodes;
        for (int e = 0; e < titles.size(); ++e) {
            const QString name = QString::fromUtf8(titles.at(e));
            // Episode artwork is keyed by "show episode", so two shows with an episode of the same
            // name still get separate pictures. The poster is captioned with the episode name
            // alone.
            const QString still = QStringLiteral("%1 %2").arg(showName, name);
            QJsonObject episode =
                childRecord(episodeModel, episodeId(showIndex, number, e + 1), show, showIndex, name,
                            QStringLiteral("%1, season %2, episode %3.").arg(showName).arg(number).arg(e + 1),
                            {{QLatin1String("poster"), artist.place(Artist::Slot::poster, still, name)},
                             {QLatin1String("fanart"), artist.place(Artist::Slot::fanart, still)}});
            QJsonObject episodeSource = episode.value(QLatin1String("_source")).toObject();
            QJsonObject episodeLabels = episodeSource.value(QLatin1String("info_labels")).toObject();
            // Episodes keep the show's other shared labels but no genre.
            episodeLabels.remove(QLatin1String("genre"));
            episodeLabels.insert(QLatin1String("season"), number);
            episodeLabels.insert(QLatin1String("episode"), e + 1);
            episodeSource.insert(QLatin1String("info_labels"), episodeLabels);
            episodeSource.insert(QLatin1String("cast"), castOf(showIndex, 2, artist));
            // 40 for the first episode, 47 for the second, and so on.
            episodeSource.insert(QLatin1String("play_count"), 40 + e * 7);
            setDuration(episodeSource, show.minutes * 60);
            episode.insert(QLatin1String("_source"), episodeSource);
            episodes.append(episode);
        }
        // A season's episodes go into `children` before the season itself; every season of the
        // show follows after the last episode.
        records.children += episodes;
        records.parentPages.insert(seasonId(showIndex, number), pageOf(episodes));
    }
    // The title id maps to the page of its seasons, and each season id maps to the page of its
    // episodes.
    records.children += seasons;
    records.parentPages.insert(titleId(showIndex), pageOf(seasons));
}

// ČSFD pages: each title's related block (movies and concerts) and similar block (TV shows, whose
// lookup reads that one) link to the next titles of its own kind.
QList<SampleFilmPage> filmPages() {
    // For title i, `kin` lists the other titles of the same kind, starting just after i and
    // wrapping around. "related" takes the first three of them. "similar" takes the last two,
    // nearest to i first. For TV shows the two lists are swapped. For concert 20: kin is 21, 22,
    // 23, so related is 700121–700123 and similar is 700123, 700122. For show 24: related becomes
    // 700127, 700126 and similar becomes 700125–700127.
    const QList<Invented> &titles = inventedTitles();
    QList<SampleFilmPage> pages;
    for (int i = 0; i < titles.size(); ++i) {
        QList<int> kin;
        for (int j = 1; j < titles.size(); ++j) {
            const int other = (i + j) % int(titles.size());
            if (titles.at(other).kind == titles.at(i).kind)
                kin.append(other);
        }
        QStringList related;
        QStringList similar;
        for (int k = 0; k < kin.size() && k < 3; ++k)
            related.append(csfdId(kin.at(k)));
        for (int k = 0; k < kin.size() && k < 2; ++k)
            similar.append(csfdId(kin.at(kin.size() - 1 - k)));
        if (titles.at(i).kind == Invented::tvshow)
            std::swap(related, similar);
        pages.append({csfdId(i), QString::fromUtf8(titles.at(i).title), related, similar});
    }
    return pages;
}

QJsonObject firstOfType(const QList<QJsonObject> &records, const QString &type) {
    // Matches on the "mediatype" label. If no fixture has the type, the empty object is returned
    // and records built from it hold only the keys this file inserts.
    for (const QJsonObject &record : records) {
        if (record.value(QLatin1String("_source"))
                .toObject()
                .value(QLatin1String("info_labels"))
                .toObject()
                .value(QLatin1String("mediatype"))
                .toString() == type)
            return record;
    }
    return {};
}

} // namespace

SampleCatalogue sampleCatalogue(const QUrl &imagesBase) {
    // The fixtures give only the shape of each kind of record; none of their text is kept.
    const CatalogueRecords fixtures = FakeCatalogue::fixtureRecords();
    // Concerts are built from the movie model too; only TV shows use the show model.
    const QJsonObject movieModel = firstOfType(fixtures.titles, QStringLiteral("movie"));
    const QJsonObject showModel = firstOfType(fixtures.titles, QStringLiteral("tvshow"));
    const QJsonObject seasonModel = firstOfType(fixtures.children, QStringLiteral("season"));
    const QJsonObject episodeModel = firstOfType(fixtures.children, QStringLiteral("episode"));

    Artist artist(imagesBase);
    SampleCatalogue sample;
    CatalogueRecords &records = sample.records;
    // The listing ends at its 28th title instead of repeating titles under fresh ids.
    records.repeatPastEnd = false;
    const QList<Invented> &invented = inventedTitles();
    for (int i = 0; i < invented.size(); ++i) {
        const bool show = invented[i].kind == Invented::tvshow;
        // Each show's record is built before its seasons, so its poster and backdrop come before
        // theirs in the artwork list.
        records.titles.append(titleRecord(invented[i], i, show ? showModel : movieModel, artist));
        if (show)
            addSeasons(records, invented[i], i, seasonModel, episodeModel, artist);
    }
    // Every title and episode plays the first fixture movie's streams.
    records.defaultStreams =
        FakeCatalogue::fixture(QStringLiteral("streams/%1.json").arg(QLatin1String(FakeCatalogue::kPelisky)));
    // Read only after every record is built, since each place() call during the build may add an
    // entry.
    sample.artwork = artist.artwork();
    sample.filmPages = filmPages();
    return sample;
}

} // namespace fakes
