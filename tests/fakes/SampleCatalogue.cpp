#include "tests/fakes/SampleCatalogue.h"

#include "tests/fakes/FakeCatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

namespace fakes {

namespace {

// Titles of our own for the sample shelf. Concerts are movies marked as concerts, as the catalogue
// lists them under their own type.
struct Invented {
    const char *title;
    const char *localTitle; // Czech
    int year;
    QList<const char *> genres;
    int minutes;
    const char *plot;
    int playCount;
    const char *added;
    enum Kind { movie, concert, tvshow } kind = movie;
};

const QList<Invented> &inventedTitles() {
    static const QList<Invented> titles = {
        {"The Lighthouse Keeper", "Strážce majáku", 2019, {"Drama"}, 104,
         "On a northern island a keeper finds a boat with no crew and a log that ends mid-sentence.", 25100,
         "2024-02-11 19:00:00"},
        {"Paper Moons", "Papírové měsíce", 2021, {"Comedy", "Romance"}, 97,
         "Two rival print shops share one wall, one courtyard and, slowly, one apprentice.", 17440,
         "2024-05-02 08:30:00"},
        {"Glass Harbour", "Skleněný přístav", 2018, {"Thriller", "Crime"}, 118,
         "A customs officer follows a crate of glass that weighs far more than glass should.", 31220,
         "2023-11-20 21:15:00"},
        {"North of Nowhere", "Severně od nikde", 2022, {"Adventure"}, 126,
         "Three cousins drive their grandmother's tractor across the country to return a stolen bell.", 12870,
         "2024-07-14 12:00:00"},
        {"The Clockmaker's Daughter", "Hodinářova dcera", 2017, {"Drama", "Family"}, 109,
         "A girl keeps the town's clocks running while her father is away, and the town starts to notice.", 9650,
         "2023-03-09 10:10:00"},
        {"Static Bloom", "Statický květ", 2023, {"Science Fiction"}, 113,
         "A radio engineer hears a garden growing on a frequency nobody uses.", 28400, "2024-09-01 18:45:00"},
        {"Small Hours", "Malé hodiny", 2020, {"Drama"}, 92, "A night-shift baker and a taxi driver trade one story a night.",
         7320, "2022-12-01 06:00:00"},
        {"Copper Road", "Měděná cesta", 2016, {"Western", "Adventure"}, 131,
         "A surveyor, a mule and a map that three families swear is theirs.", 5480, "2022-08-19 16:20:00"},
        {"Winter Orchard", "Zimní sad", 2021, {"Drama", "Romance"}, 101,
         "An orchard must be sold by spring; the two heirs have not spoken in ten years.", 14210,
         "2024-01-05 09:00:00"},
        {"The Quiet Engine", "Tichý motor", 2024, {"Thriller"}, 99,
         "A train leaves the depot with nobody in the cab and a schedule nobody wrote.", 33990, "2024-10-28 20:00:00"},
        {"Marbles", "Kuličky", 2019, {"Comedy", "Family"}, 88, "A summer-long marble tournament decides who owns the yard.",
         11800, "2023-06-30 14:00:00"},
        {"Under the Viaduct", "Pod viaduktem", 2018, {"Crime", "Drama"}, 115,
         "A street of small shops under a railway bridge fights a landlord nobody has met.", 8890,
         "2023-02-14 11:11:00"},
        {"Saltwater Letters", "Dopisy ze slané vody", 2022, {"Romance"}, 106,
         "Letters in bottles, answered thirty years late.", 16030, "2024-04-22 17:30:00"},
        {"Kites over Brno", "Draci nad Brnem", 2020, {"Comedy"}, 94,
         "An autumn kite festival, a missing prize kite and a very suspicious referee.", 6770, "2023-09-15 15:00:00"},
        {"The Long Exposure", "Dlouhá expozice", 2023, {"Drama", "Mystery"}, 121,
         "A photographer finds the same stranger in every picture she took in 1994.", 22450, "2024-08-08 22:00:00"},
        {"Field Notes", "Terénní zápisky", 2017, {"Documentary"}, 78,
         "A year with the birdwatchers of a flooded quarry.", 3120, "2022-05-05 07:00:00"},
        {"Ironwood", "Železné dřevo", 2021, {"Action", "Adventure"}, 117,
         "A forest ranger and a poacher have to walk out of the mountains together.", 19990, "2024-03-18 13:40:00"},
        {"Half a Sky", "Půl nebe", 2024, {"Animation", "Family"}, 84,
         "A paper crane who is afraid of heights is chosen to lead the flock south.", 27660, "2024-11-02 10:00:00"},
        {"Tram Number Nine", "Tramvaj číslo devět", 2016, {"Comedy", "Drama"}, 96,
         "One tram, one day, eleven passengers who will meet again.", 4410, "2022-10-10 08:00:00"},
        {"Echo Valley", "Údolí ozvěn", 2022, {"Horror", "Mystery"}, 98,
         "A valley answers back, but not with your own voice.", 15550, "2024-06-06 23:00:00"},
        {"Live at the Old Brewery", "Živě ve Staré sladovně", 2023, {"Music"}, 86,
         "A brass quartet plays its farewell night in a brewery hall.", 3880, "2024-05-20 20:00:00",
         Invented::concert},
        {"Strings by the River", "Smyčce u řeky", 2022, {"Music"}, 74,
         "An open-air chamber concert on a summer evening.", 2210, "2024-02-02 20:00:00", Invented::concert},
        {"Midnight Organ", "Půlnoční varhany", 2021, {"Music"}, 69, "Organ music for a sleepless city.", 1510,
         "2023-12-24 23:59:00", Invented::concert},
        {"Drums of the Square", "Bubny na náměstí", 2024, {"Music"}, 91,
         "Ten drum bands, one square, no rain cover.", 4990, "2024-09-21 18:00:00", Invented::concert},
        {"The Night Ferry", "Noční přívoz", 2020, {"Drama", "Crime"}, 52,
         "Each episode, one crossing of a river ferry that runs only after midnight.", 13300, "2024-01-25 21:00:00",
         Invented::tvshow},
        {"Allotment", "Zahrádka", 2023, {"Comedy"}, 26, "Neighbours, tomatoes and the yearly vegetable show.", 8120,
         "2024-07-01 09:30:00", Invented::tvshow},
    };
    return titles;
}

const QList<QList<const char *>> &inventedCasts() {
    static const QList<QList<const char *>> casts = {
        {"Alena Horská", "Marek Vlček", "Ivo Tesař"},
        {"Petra Dubská", "Ondřej Kalina"},
        {"Jonáš Brych", "Lucie Marková", "Viktor Sýkora"},
    };
    return casts;
}

QString slugOf(const QString &text) {
    QString slug = text.normalized(QString::NormalizationForm_KD).toLower();
    slug.remove(QRegularExpression(QStringLiteral("[^a-z0-9 -]")));
    slug.replace(QLatin1Char(' '), QLatin1Char('-'));
    return slug;
}

// Hosts whose pictures the sample moves onto the local artwork host.
bool isFarPicture(const QString &text) {
    const QUrl url(text);
    return url.isValid() && url.scheme().startsWith(QLatin1String("http")) &&
           url.host() != QLatin1String("127.0.0.1") && !url.host().isEmpty() &&
           QRegularExpression(QStringLiteral("\\.(jpe?g|png)$")).match(url.path()).hasMatch();
}

class Artist {
public:
    explicit Artist(QUrl base) : m_base(std::move(base)) {}

    // A picture on the artwork host for the art slot `slot` of a record titled `caption`. The path
    // carries the name of the one far artwork host whose addresses the app takes as sent, so the
    // app loads the picture from here unchanged.
    QString place(const QString &slot, const QString &name, const QString &caption) {
        QString kind = QStringLiteral("fanart");
        QSize size(1280, 720);
        if (slot == QLatin1String("poster")) {
            kind = slot;
            size = QSize(500, 750);
        } else if (slot == QLatin1String("banner")) {
            kind = slot;
            size = QSize(1000, 185);
        } else if (slot == QLatin1String("clearlogo")) {
            kind = slot;
            size = QSize(800, 310);
        } else if (slot == QLatin1String("thumbnail")) {
            kind = QStringLiteral("person");
            size = QSize(300, 450);
        }
        const QByteArray path = "/artworks.thetvdb.com/" + kind.toLatin1() + '/' + QUrl::toPercentEncoding(name);
        if (!m_placed.contains(path)) {
            m_placed.insert(path);
            // The app writes the title over a backdrop itself.
            m_artwork.append({path, size, kind == QLatin1String("fanart") ? QString() : caption});
        }
        return m_base.toString() + QString::fromLatin1(path);
    }

    // Moves every far picture of a record (per-language art, cast faces) here.
    void moveArt(QJsonObject &record) {
        if (m_base.isEmpty())
            return;
        QJsonObject source = record.value(QLatin1String("_source")).toObject();
        QJsonArray languages = source.value(QLatin1String("i18n_info_labels")).toArray();
        for (qsizetype i = 0; i < languages.size(); ++i) {
            QJsonObject entry = languages.at(i).toObject();
            QJsonObject art = entry.value(QLatin1String("art")).toObject();
            const QString caption = entry.value(QLatin1String("title")).toString();
            for (auto it = art.begin(); it != art.end(); ++it) {
                const QString text = it.value().toString();
                if (isFarPicture(text))
                    it.value() = place(it.key(), QUrl(text).fileName(), caption);
            }
            entry.insert(QLatin1String("art"), art);
            languages.replace(i, entry);
        }
        source.insert(QLatin1String("i18n_info_labels"), languages);
        QJsonArray cast = source.value(QLatin1String("cast")).toArray();
        for (qsizetype i = 0; i < cast.size(); ++i) {
            QJsonObject member = cast.at(i).toObject();
            const QString text = member.value(QLatin1String("thumbnail")).toString();
            if (isFarPicture(text)) {
                member.insert(QLatin1String("thumbnail"), place(QStringLiteral("thumbnail"), QUrl(text).fileName(),
                                                                member.value(QLatin1String("name")).toString()));
                cast.replace(i, member);
            }
        }
        source.insert(QLatin1String("cast"), cast);
        record.insert(QLatin1String("_source"), source);
    }

    QList<SampleArtwork> artwork() const { return m_artwork; }

private:
    QUrl m_base;
    QSet<QByteArray> m_placed;
    QList<SampleArtwork> m_artwork;
};

QJsonObject languageEntry(const char *lang, const QString &title, const QString &plot, const QString &slug) {
    const QString file = slug + QLatin1Char('-') + QLatin1String(lang);
    return {{QLatin1String("lang"), QLatin1String(lang)},
            {QLatin1String("title"), title},
            {QLatin1String("plot"), plot},
            {QLatin1String("art"),
             QJsonObject{{QLatin1String("poster"), QStringLiteral("https://image.tmdb.org/t/p/original/%1.jpg").arg(file)},
                         {QLatin1String("fanart"),
                          QStringLiteral("https://image.tmdb.org/t/p/original/%1-backdrop.jpg").arg(file)}}},
            {QLatin1String("trailer"), QString()},
            {QLatin1String("parent_titles"), QJsonArray()}};
}

// An invented title, shaped like `model` (a fixture record of the same kind).
QJsonObject inventedRecord(const Invented &title, int index, const QJsonObject &model) {
    QJsonObject record = model;
    record.insert(QLatin1String("_id"), QStringLiteral("5f3a1c9e8b7d6a5f4e3e%1").arg(index, 4, 16, QLatin1Char('0')));
    QJsonObject source = model.value(QLatin1String("_source")).toObject();
    const QString name = QString::fromUtf8(title.title);
    const QString slug = slugOf(name);

    QJsonObject labels = source.value(QLatin1String("info_labels")).toObject();
    labels.insert(QLatin1String("originaltitle"), name);
    QJsonArray genres;
    for (const char *genre : title.genres)
        genres.append(QLatin1String(genre));
    labels.insert(QLatin1String("genre"), genres);
    labels.insert(QLatin1String("year"), title.year);
    labels.insert(QLatin1String("duration"), title.minutes * 60);
    labels.insert(QLatin1String("premiered"), QStringLiteral("%1-0%2-1%3").arg(title.year).arg(1 + index % 9).arg(index % 10));
    labels.insert(QLatin1String("dateadded"), QLatin1String(title.added));
    labels.insert(QLatin1String("director"), QJsonArray{QStringLiteral("Hana Zelenková")});
    labels.insert(QLatin1String("writer"), QJsonArray{QStringLiteral("Tomáš Rybář")});
    labels.insert(QLatin1String("studio"), QJsonArray{QStringLiteral("Tavio Sample Pictures")});
    source.insert(QLatin1String("info_labels"), labels);

    QJsonArray cast;
    const QList<const char *> &names = inventedCasts().at(index % inventedCasts().size());
    for (int i = 0; i < names.size(); ++i) {
        const QString person = QString::fromUtf8(names[i]);
        cast.append(QJsonObject{{QLatin1String("name"), person},
                                {QLatin1String("role"), QString()},
                                {QLatin1String("order"), i},
                                {QLatin1String("thumbnail"),
                                 QStringLiteral("https://image.tmdb.org/t/p/original/%1.jpg").arg(slugOf(person))}});
    }
    source.insert(QLatin1String("cast"), cast);
    source.insert(QLatin1String("services"), QJsonObject{{QLatin1String("slug"), QStringLiteral("%1-%2").arg(slug).arg(title.year)}});
    const QString plot = QString::fromUtf8(title.plot);
    source.insert(QLatin1String("i18n_info_labels"),
                  QJsonArray{languageEntry("cs", QString::fromUtf8(title.localTitle), plot, slug),
                             languageEntry("en", name, plot, slug)});
    source.insert(QLatin1String("play_count"), title.playCount);
    source.insert(QLatin1String("videos"), QJsonArray());
    if (title.kind == Invented::concert)
        source.insert(QLatin1String("is_concert"), true);
    else
        source.remove(QLatin1String("is_concert"));
    QJsonObject info = source.value(QLatin1String("stream_info")).toObject();
    QJsonObject video = info.value(QLatin1String("video")).toObject();
    video.insert(QLatin1String("duration"), double(title.minutes * 60));
    info.insert(QLatin1String("video"), video);
    source.insert(QLatin1String("stream_info"), info);
    record.insert(QLatin1String("_source"), source);
    return record;
}

QList<QJsonObject> recordsOf(const QByteArray &page) {
    QList<QJsonObject> out;
    for (const auto &record : QJsonDocument::fromJson(page).object().value(QLatin1String("data")).toArray())
        out.append(record.toObject());
    return out;
}

QByteArray pageOf(const QList<QJsonObject> &records) {
    QJsonArray data;
    for (const QJsonObject &record : records)
        data.append(record);
    return QJsonDocument(QJsonObject{{QLatin1String("totalCount"), int(records.size())}, {QLatin1String("data"), data}})
        .toJson(QJsonDocument::Compact);
}

QString mediaTypeOf(const QJsonObject &record) {
    return record.value(QLatin1String("_source"))
        .toObject()
        .value(QLatin1String("info_labels"))
        .toObject()
        .value(QLatin1String("mediatype"))
        .toString();
}

} // namespace

SampleCatalogue sampleCatalogue(const QUrl &imagesBase) {
    CatalogueRecords fixtures = FakeCatalogue::fixtureRecords();
    Artist artist(imagesBase);
    SampleCatalogue sample;
    CatalogueRecords &records = sample.records;

    QJsonObject movieModel;
    QJsonObject showModel;
    for (const QJsonObject &record : std::as_const(fixtures.titles)) {
        const QString type = mediaTypeOf(record);
        if (type == QLatin1String("movie") && movieModel.isEmpty())
            movieModel = record;
        if (type == QLatin1String("tvshow") && showModel.isEmpty())
            showModel = record;
    }
    // The invented shelf first, then the fixtures, so rows open on our own artwork.
    const QList<Invented> &invented = inventedTitles();
    for (int i = 0; i < invented.size(); ++i) {
        QJsonObject record = inventedRecord(invented[i], i, invented[i].kind == Invented::tvshow ? showModel : movieModel);
        records.titles.append(record);
    }
    records.titles += fixtures.titles;
    records.children = fixtures.children;
    for (QJsonObject &record : records.titles)
        artist.moveArt(record);
    for (QJsonObject &record : records.children)
        artist.moveArt(record);
    // Parent pages hold the same records as the children, moved alike.
    for (auto it = fixtures.parentPages.cbegin(); it != fixtures.parentPages.cend(); ++it) {
        QList<QJsonObject> page = recordsOf(*it);
        for (QJsonObject &record : page)
            artist.moveArt(record);
        records.parentPages.insert(it.key(), pageOf(page));
    }
    // Every title without a list of its own plays the first fixture movie's streams.
    records.defaultStreams = FakeCatalogue::fixture(QStringLiteral("streams/%1.json").arg(QLatin1String(FakeCatalogue::kPelisky)));
    sample.artwork = artist.artwork();
    return sample;
}

} // namespace fakes
