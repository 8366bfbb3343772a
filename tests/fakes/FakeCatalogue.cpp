/*
 * Serves a fake of the catalogue's HTTP API from JSON records: by default the fixtures under
 * ":/fakes/catalogue", with their picture links pointed at the same FakeService, or else the
 * records a caller passes in. The constructor copies the records into a State shared by every
 * route handler, and each route first lets State::refuse turn away a wrong access token. Filter
 * routes narrow the records with State::listing, cut one page with State::page and cache the bytes
 * per query. Per-record routes answer details, plays, streams and external-service lookups, and
 * the token and stream ident can change after setup.
 */
#include "tests/fakes/FakeCatalogue.h"

#include "tests/fakes/FakeImages.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace fakes {

namespace {

// The request's query, decoded; lists repeat their key.
class Query {
public:
    // Items are kept in request order with repeats, which values() needs for lists such as several
    // "id" or "lang" keys.
    explicit Query(const RecordedRequest &request) : m_items(request.queryItems()) {}

    // The first item with the key wins; a missing key gives an empty string.
    QString value(const QString &key) const {
        for (const auto &[k, v] : m_items) {
            if (k == key)
                return v;
        }
        return {};
    }
    QStringList values(const QString &key) const {
        QStringList out;
        for (const auto &[k, v] : m_items) {
            if (k == key)
                out.append(v);
        }
        return out;
    }
    bool contains(const QString &key) const {
        return std::any_of(m_items.begin(), m_items.end(), [&](const auto &item) { return item.first == key; });
    }
    // A missing key, or a value that is not a whole number, gives fallback, so "limit=abc" reads
    // as the default.
    int number(const QString &key, int fallback) const {
        bool ok = false;
        const int n = value(key).toInt(&ok);
        return ok ? n : fallback;
    }
    // The query without the token, keys sorted: the same listing asked twice gives the same key.
    QString listingKey() const {
        QStringList parts;
        for (const auto &[k, v] : m_items) {
            if (k != QLatin1String("access_token"))
                parts.append(k + QLatin1Char('=') + v);
        }
        // Sorting whole "key=value" strings makes the query's order irrelevant: "page=2&limit=10"
        // and "limit=10&page=2" both give "limit=10&page=2".
        std::sort(parts.begin(), parts.end());
        return parts.join(QLatin1Char('&'));
    }

private:
    QList<QPair<QString, QString>> m_items;
};

Reply json(const QByteArray &body, int status = 200) {
    return Reply::withBody(body, "application/json", status);
}

// Serves every picture the fixtures name on `service`, drawn at its kind's size.
void serveFixturePictures(FakeService &service) {
    // Capture 1 is the path after the host, which becomes the picture's route; capture 2 is the
    // directory that names the kind and picks a size below.
    static const QRegularExpression named(
        QRegularExpression::escape(QLatin1String(FakeCatalogue::kFixturePictureHost)) +
        QStringLiteral("(/artworks\\.thetvdb\\.com/(\\w+)/[^\"]+)"));
    static const QHash<QString, QSize> sizes{{QStringLiteral("poster"), QSize(500, 750)},
                                             {QStringLiteral("fanart"), QSize(1280, 720)},
                                             {QStringLiteral("person"), QSize(300, 450)},
                                             {QStringLiteral("logo"), QSize(400, 150)}};
    FakeImages images(service);
    QSet<QString> served;
    // Walks every resource under the fixture directory, so pictures named in parent pages, stream
    // lists or the TV programme get routes too.
    for (QDirIterator it(QStringLiteral(":/fakes/catalogue"), QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QRegularExpressionMatch &m : named.globalMatch(QString::fromUtf8(file.readAll()))) {
            // Kinds missing from the table get no route, and a path named in several files is
            // added once.
            if (sizes.contains(m.captured(2)) && !served.contains(m.captured(1))) {
                served.insert(m.captured(1));
                images.addPicture(m.captured(1).toUtf8(), sizes.value(m.captured(2)));
            }
        }
    }
}

QJsonObject labelsOf(const QJsonObject &record) {
    return record.value(QLatin1String("_source")).toObject().value(QLatin1String("info_labels")).toObject();
}

// A record that lacks any level of this path gives an empty list, which fails every language
// filter.
QStringList audioLanguages(const QJsonObject &record) {
    const QJsonArray map = record.value(QLatin1String("_source"))
                               .toObject()
                               .value(QLatin1String("available_streams"))
                               .toObject()
                               .value(QLatin1String("languages"))
                               .toObject()
                               .value(QLatin1String("audio"))
                               .toObject()
                               .value(QLatin1String("map"))
                               .toArray();
    QStringList out;
    for (const auto &code : map)
        out.append(code.toString());
    return out;
}

// What a listing's "sort" orders by.
QJsonValue sortKey(const QJsonObject &record, const QString &sort) {
    const QJsonObject labels = labelsOf(record);
    if (sort == QLatin1String("dateAdded") || sort == QLatin1String("langDateAdded"))
        return labels.value(QLatin1String("dateadded"));
    if (sort == QLatin1String("year") || sort == QLatin1String("episode") || sort == QLatin1String("premiered"))
        return labels.value(sort);
    if (sort == QLatin1String("trending"))
        return labels.value(QLatin1String("premiered"));
    if (sort == QLatin1String("title"))
        return labels.value(QLatin1String("originaltitle"));
    // Any other sort name orders by play count.
    return record.value(QLatin1String("_source")).toObject().value(QLatin1String("play_count"));
}

// Two numbers compare by value. Anything else compares by toString(), which is empty for numbers,
// missing values and other non-strings, so those come before every non-empty string.
bool lessThan(const QJsonValue &a, const QJsonValue &b) {
    if (a.isDouble() && b.isDouble())
        return a.toDouble() < b.toDouble();
    return a.toString() < b.toString();
}

// Concerts are movies marked as concerts; the catalogue lists them under their own type only.
bool matchesType(const QJsonObject &record, const QString &type) {
    // An empty type or "*" matches everything, concerts included.
    if (type.isEmpty() || type == QLatin1String("*"))
        return true;
    const bool concert = record.value(QLatin1String("_source")).toObject().value(QLatin1String("is_concert")).toBool();
    if (type == QLatin1String("concert"))
        return concert;
    // A concert is left out of its mediatype's listing, so a listing of movies skips movie records
    // marked is_concert.
    return !concert && labelsOf(record).value(QLatin1String("mediatype")).toString() == type;
}

// A case-insensitive search over the titles in every language and the cast's names.
bool matchesSearch(const QJsonObject &record, const QString &text) {
    // Empty search text matches nothing rather than everything.
    if (text.isEmpty())
        return false;
    const auto has = [&text](const QJsonValue &value) { return value.toString().contains(text, Qt::CaseInsensitive); };
    const QJsonObject source = record.value(QLatin1String("_source")).toObject();
    if (has(labelsOf(record).value(QLatin1String("originaltitle"))))
        return true;
    for (const auto &entry : source.value(QLatin1String("i18n_info_labels")).toArray()) {
        if (has(entry.toObject().value(QLatin1String("title"))))
            return true;
    }
    for (const auto &member : source.value(QLatin1String("cast")).toArray()) {
        if (has(member.toObject().value(QLatin1String("name"))))
            return true;
    }
    return false;
}

// pageCount rounds up: 25 records at limit 10 give 3 pages. Page 2 then gets next "3" and prev
// "1", and page 3 gets no next because 30 is not below 25. A limit of 0 gives pageCount 0 and no
// next.
QByteArray pageBytes(const QJsonArray &data, int total, int page, int limit) {
    QJsonObject pagination{{QLatin1String("page"), page},
                           {QLatin1String("pageCount"), limit > 0 ? (total + limit - 1) / limit : 0},
                           {QLatin1String("from"), std::max(0, (page - 1) * limit)},
                           {QLatin1String("limit"), limit}};
    if (limit > 0 && page * limit < total)
        pagination.insert(QLatin1String("next"), QString::number(page + 1));
    if (page > 1)
        pagination.insert(QLatin1String("prev"), QString::number(page - 1));
    const QJsonObject object{
        {QLatin1String("pagination"), pagination}, {QLatin1String("totalCount"), total}, {QLatin1String("data"), data}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The answer for a parent that has no stored page.
const QByteArray kEmptyPage = QByteArrayLiteral(R"({"totalCount":0,"data":[]})");

} // namespace

// Everything the handlers read. token, streamIdent and pageCache are guarded by mutex; the record
// lists and parentPages are set in the constructor before any route is installed and are only read
// afterwards.
struct FakeCatalogue::State {
    mutable QMutex mutex;
    QString token;
    QString streamIdent;
    QList<QJsonObject> titles;  // the listed records, in order
    bool repeatPastEnd = true;  // category listings go on past the titles
    QList<QJsonObject> records; // titles, then seasons, then episodes
    // Raw page bytes per parent id, answered unchanged by filter/parent.
    QHash<QString, QByteArray> parentPages;
    QHash<QString, QByteArray> pageCache; // listing key -> page bytes

    // The records of one listing, before paging.
    QList<QJsonObject> listing(const QByteArray &name, const Query &query) const {
        const QString type = query.value(QStringLiteral("type"));
        QList<QJsonObject> out;
        // Search goes over titles only, so text never finds seasons or episodes.
        if (name == "search") {
            const QString text = query.value(QStringLiteral("value"));
            for (const auto &record : titles) {
                if (matchesType(record, type) && matchesSearch(record, text))
                    out.append(record);
            }
        } else if (name == "ids") {
            // Results follow the order of records, not of the ids asked for; ids that match
            // nothing are dropped.
            const QStringList ids = query.values(QStringLiteral("id"));
            const QSet<QString> wanted(ids.begin(), ids.end());
            for (const auto &record : records) {
                if (matchesType(record, type) && wanted.contains(record.value(QLatin1String("_id")).toString()))
                    out.append(record);
            }
        } else if (name == "service") {
            // Keeps records whose id at the named service is a string equal to one of the values.
            const QString service = query.value(QStringLiteral("service"));
            const QStringList values = query.values(QStringLiteral("value"));
            for (const auto &record : records) {
                const QJsonValue id = record.value(QLatin1String("_source"))
                                          .toObject()
                                          .value(QLatin1String("services"))
                                          .toObject()
                                          .value(service);
                if (matchesType(record, type) && id.isString() && values.contains(id.toString()))
                    out.append(record);
            }
        } else {
            // Every other name is a category listing: the genre value applies only to "genre",
            // while the languages apply to all of them, and a record passes when its audio holds
            // at least one language asked for.
            const QStringList languages = query.values(QStringLiteral("lang"));
            const QString genre = name == "genre" ? query.value(QStringLiteral("value")) : QString();
            for (const auto &record : titles) {
                if (!matchesType(record, type))
                    continue;
                if (!genre.isEmpty() && !labelsOf(record).value(QLatin1String("genre")).toArray().contains(genre))
                    continue;
                const QStringList audio = audioLanguages(record);
                if (!languages.isEmpty() && std::none_of(languages.begin(), languages.end(),
                                                         [&](const QString &l) { return audio.contains(l); }))
                    continue;
                out.append(record);
            }
        }
        const QString sort = query.value(QStringLiteral("sort"));
        // Without a sort, or with "score", records keep their given order. Otherwise the order is
        // descending unless order=asc, and stable_sort keeps ties in their given order.
        if (!sort.isEmpty() && sort != QLatin1String("score")) {
            const bool descending = query.value(QStringLiteral("order")) != QLatin1String("asc");
            std::stable_sort(out.begin(), out.end(), [&](const QJsonObject &a, const QJsonObject &b) {
                return descending ? lessThan(sortKey(b, sort), sortKey(a, sort))
                                  : lessThan(sortKey(a, sort), sortKey(b, sort));
            });
        }
        return out;
    }

    // One page of a listing. Category listings may go on past the titles with copies under fresh ids.
    QByteArray page(const QByteArray &name, const Query &query) const {
        const QList<QJsonObject> found = listing(name, query);
        // Only category listings may repeat; search, ids and service end at what they found.
        const bool category = name != "search" && name != "ids" && name != "service";
        const bool endless = category && repeatPastEnd;
        // A category page holds kDefaultLimit records unless the query sets a limit; the other
        // listings default to every found record on one page. A negative limit becomes 0 and a
        // page below 1 becomes 1.
        const int limit =
            std::max(0, query.number(QStringLiteral("limit"), category ? kDefaultLimit : int(found.size())));
        const int page = std::max(1, query.number(QStringLiteral("page"), 1));
        // An endless listing reports at least kListingSize records. An empty result stays 0, which
        // also keeps the loop below from taking a remainder by zero.
        const int total =
            found.isEmpty() ? 0 : (endless ? std::max(kListingSize, int(found.size())) : int(found.size()));
        QJsonArray data;
        // 64-bit indices keep page times limit from overflowing int.
        for (qint64 i = qint64(page - 1) * limit; i < std::min<qint64>(qint64(page) * limit, total); ++i) {
            // Past the found records the listing wraps around: with 3 found, index 5 repeats the
            // third.
            QJsonObject record = found.at(i % found.size());
            if (i >= found.size()) {
                const QString id = record.value(QLatin1String("_id")).toString();
                // A copy keeps the first 16 characters of the id and appends its index as 8 hex
                // digits, so index 300 gives "0000012c" and each copy gets a distinct id.
                record.insert(QLatin1String("_id"), id.left(16) + QStringLiteral("%1").arg(i, 8, 16, QLatin1Char('0')));
            }
            data.append(record);
        }
        return pageBytes(data, total, page, limit);
    }

    QByteArray streams(const QByteArray &bytes) const {
        QMutexLocker lock(&mutex);
        // With no ident set, the stored bytes go out unchanged.
        if (streamIdent.isEmpty())
            return bytes;
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        // A stream list is either a bare array or an object with a data array; the object form is
        // rebuilt with only its data key.
        const bool wrapped = document.isObject();
        QJsonArray list = wrapped ? document.object().value(QLatin1String("data")).toArray() : document.array();
        for (qsizetype i = 0; i < list.size(); ++i) {
            QJsonObject stream = list.at(i).toObject();
            stream.insert(QLatin1String("ident"), streamIdent);
            list.replace(i, stream);
        }
        return wrapped ? QJsonDocument(QJsonObject{{QLatin1String("data"), list}}).toJson(QJsonDocument::Compact)
                       : QJsonDocument(list).toJson(QJsonDocument::Compact);
    }

    // A refused token answers 401 with the host's error body.
    std::optional<Reply> refuse(const RecordedRequest &request) const {
        QMutexLocker lock(&mutex);
        // No token required, or the right one given, lets the request through.
        if (token.isEmpty() || Query(request).value(QStringLiteral("access_token")) == token)
            return std::nullopt;
        return json(R"({"statusCode":401,"error":"Unauthorized","message":"Invalid access token"})", 401);
    }
};

QByteArray FakeCatalogue::fixture(const QString &name, const QUrl &pictures) {
    QFile file(QStringLiteral(":/fakes/catalogue/") + name);
    // A missing resource gives empty bytes, which callers take as no fixture.
    QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // Stripping the base URL's trailing slash and adding one back keeps exactly one slash, whether
    // or not the URL ended in one.
    if (!pictures.isEmpty())
        bytes.replace(QByteArray(kFixturePictureHost) + '/',
                      pictures.toString(QUrl::StripTrailingSlash).toUtf8() + '/');
    return bytes;
}

CatalogueRecords FakeCatalogue::fixtureRecords(const QUrl &pictures) {
    const auto recordsOf = [](const QByteArray &page) {
        QList<QJsonObject> out;
        for (const auto &record : QJsonDocument::fromJson(page).object().value(QLatin1String("data")).toArray())
            out.append(record.toObject());
        return out;
    };
    CatalogueRecords records;
    records.titles = recordsOf(fixture(QStringLiteral("titles.json"), pictures));
    // Only the show and its first season have parent pages; their records become the children, and
    // the page bytes are kept for filter/parent.
    for (const char *parent : {kArabela, kArabelaSeason1}) {
        const QByteArray page = fixture(QStringLiteral("parent/%1.json").arg(QLatin1String(parent)), pictures);
        records.children += recordsOf(page);
        records.parentPages.insert(QLatin1String(parent), page);
    }
    return records;
}

// Picture links are pointed at this same service, where serveFixturePictures routes them.
FakeCatalogue::FakeCatalogue(FakeService &service) : FakeCatalogue(service, fixtureRecords(service.baseUrl())) {}

FakeCatalogue::FakeCatalogue(FakeService &service, CatalogueRecords given)
    : m_service(service), m_state(std::make_shared<State>()) {
    // The handlers capture copies of this pointer, so each keeps the State alive on its own, apart
    // from this object.
    const auto state = m_state;
    state->titles = given.titles;
    state->repeatPastEnd = given.repeatPastEnd;
    state->records = given.titles + given.children;
    state->parentPages = given.parentPages;

    // Every handler is wrapped so the token check runs first on each request.
    const auto install = [&service, state](const QByteArray &method, const QByteArray &path, Handler answer) {
        service.route(method, path, [state, answer](const RecordedRequest &request) {
            if (auto refused = state->refuse(request))
                return *refused;
            return answer(request);
        });
    };

    for (const char *name : {"all", "news", "newsDubbed", "genre", "search", "ids", "service", "startsWithSimple",
                             "country", "year", "language", "studio", "concert", "numbering"}) {
        const QByteArray filter(name);
        install("GET", "/api/media/filter/" + filter, [state, filter](const RecordedRequest &request) {
            const Query query(request);
            // The filter name is part of the key, so equal queries to different filters stay
            // apart; the token is not, so a cached page serves any token.
            const QString key = QString::fromLatin1(filter) + QLatin1Char('?') + query.listingKey();
            {
                // A listing asked for again gets the same bytes it got the first time.
                QMutexLocker lock(&state->mutex);
                if (const auto it = state->pageCache.constFind(key); it != state->pageCache.cend())
                    return json(*it);
            }
            // The page is built outside the lock; two first requests for one key may both build
            // it, and the second insert stores the same bytes again.
            const QByteArray bytes = state->page(filter, query);
            QMutexLocker lock(&state->mutex);
            state->pageCache.insert(key, bytes);
            return json(bytes);
        });
    }
    install("GET", "/api/media/filter/parent", [state](const RecordedRequest &request) {
        // value names the parent id; an id without a stored page gets the empty page.
        const QByteArray page = state->parentPages.value(Query(request).value(QStringLiteral("value")));
        return json(page.isEmpty() ? kEmptyPage : page);
    });
    install("GET", "/api/media/filter/startsWithSimple/count/titles",
            [](const RecordedRequest &) { return json(fixture(QStringLiteral("az-titles.json"))); });
    // The programme is answered only for the fixed kProgramDay; it is read once, with its picture
    // links rewritten to this service.
    install("GET", QByteArray("/api/media/tv/") + kProgramDay + "T00:00:00.000Z/program",
            [programme = fixture(QStringLiteral("tv-program.json"), service.baseUrl())](const RecordedRequest &) {
                return json(programme);
            });
    serveFixturePictures(service);

    for (const QJsonObject &record : std::as_const(state->records)) {
        const QString id = record.value(QLatin1String("_id")).toString();
        const QByteArray body = QJsonDocument(record).toJson(QJsonDocument::Compact);
        install("GET", "/api/media/" + id.toLatin1(), [body](const RecordedRequest &) { return json(body); });
        install("POST", "/api/media/played/" + id.toLatin1(),
                [](const RecordedRequest &) { return Reply::withStatus(204); });
        // A record's own streams fixture comes first, then the given default list, then an empty
        // array.
        QByteArray list = fixture(QStringLiteral("streams/") + id + QStringLiteral(".json"));
        if (list.isEmpty())
            list = given.defaultStreams.isEmpty() ? QByteArray("[]") : given.defaultStreams;
        install("GET", "/api/media/" + id.toLatin1() + "/streams",
                [state, list](const RecordedRequest &) { return json(state->streams(list)); });
        // Each external-service id of a record gets a lookup route that answers the record's
        // detail body; the key and the value are percent-encoded into the path.
        const QJsonObject services =
            record.value(QLatin1String("_source")).toObject().value(QLatin1String("services")).toObject();
        for (auto it = services.begin(); it != services.end(); ++it) {
            const QByteArray path = "/api/media/service/" + QUrl::toPercentEncoding(it.key()) + '/' +
                                    QUrl::toPercentEncoding(it.value().toString());
            install("GET", path, [body](const RecordedRequest &) { return json(body); });
        }
    }
}

// An empty token turns the check off again.
void FakeCatalogue::requireAccessToken(const QString &token) {
    QMutexLocker lock(&m_state->mutex);
    m_state->token = token;
}

// An empty ident leaves stream lists as stored.
void FakeCatalogue::setStreamIdent(const QString &ident) {
    QMutexLocker lock(&m_state->mutex);
    m_state->streamIdent = ident;
}

void setupCatalogueService(FakeService &service, const SampleOptions &options) {
    // The catalogue goes out of scope when this function returns; the routes it installed keep
    // their own reference to its State.
    FakeCatalogue catalogue(service, sampleCatalogue(options.baseUrls.value(QStringLiteral("images"))).records);
    const QFileInfoList media = QDir(options.mediaDir).entryInfoList(QDir::Files, QDir::Name);
    // An empty mediaDir is checked because QDir on an empty path lists the current directory. The
    // first file by name sets the ident, so "clip.sample.mkv" gives "clip.sample".
    if (!options.mediaDir.isEmpty() && !media.isEmpty())
        catalogue.setStreamIdent(media.first().completeBaseName());
}

} // namespace fakes
