/*
 * Declares the vocabulary of catalogue filter requests and the model that carries one request.
 * Each enumeration with raw texts pairs every case with a text by position in declaration order.
 * VxFilterModel holds the settings of one filter: its static constructors fill it, and
 * buildFilterParameters turns it into query parameters.
 */
#pragma once

#include "MirelKit/RawEnum.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace MirelKit {

// Which catalogue filter runs; its raw text is the last segment of the request path.
enum class VxFilterName {
    // Used by allFillter and cast for free-text search.
    search,
    // Used by both azInit and searchStartSimpleInit.
    startsWithSimple,
    genre,
    all,
    service,
    // The one name for which buildFilterParameters sends the values under id instead of value.
    ids,
    // seasonFilter uses it with the parent media id as value.
    parent,
    studio,
    newsDubbed,
    news,
    country,
    year,
    language,
    // getNext pairs it with the season, episode and root_parent fields.
    numbering,
    concert,
};

// The kind of titles asked for. The raw texts are also the type keys the watch history stores.
enum class VxFilterType { movie, tvshow, concert, season, episode, all, trakt };

enum class VxFilterOrder { asc, desc };

enum class VxFilterSort {
    score,
    year,
    premiered,
    dateAdded,
    title,
    playCount,
    lastSeen,
    episode,
    news,
    popularity,
    trending,
    langDateAdded,
};

// traktWithType is sent as trakt_with_type; the other cases keep their names as text.
enum class VxFilterService { csfd, imdb, traktWithType, tvdb, slug, tmdb, fanart, trakt };

// Of the constructors, only azInit sets a count, and that count is titles.
enum class VxFilterCount { titles, genres, studios, countries };

// Genres by their English display text. FAIRYTALE and Fairy_Tale are the same genre in two spellings.
enum class VxGenere {
    PORNOGRAPHIC,
    ACTION,
    ANIMATED,
    ANIMATION,
    ADVENTURE,
    BIOGRAPHICAL,
    CATASTROPHIC,
    COMEDY,
    COMPETITION,
    CRIME,
    DOCUMENTARY,
    FAIRYTALE,
    DRAMA,
    FAMILY,
    FANTASY,
    HISTORICAL,
    HORROR,
    IMAX,
    EDUCATIONAL,
    MUSIC,
    JOURNALISTIC,
    MILITARY,
    MUSICAL,
    MYSTERIOUS,
    PSYCHOLOGICAL,
    REALITY,
    ROMANTIC,
    SCI_FI,
    SHORT,
    SPORTS,
    STAND_UP,
    TALK_SHOW,
    TELENOVELA,
    THRILLER,
    TRAVEL,
    WESTERN,
    EROTIC,
    Fairy_Tale,
};

// The home screen's listing categories (no raw texts).
enum class VxCategoryItem { popular, trending, mostWatched, news, dubbed, lastAdded, genre };

// Fifteen texts, one per case in declaration order, each equal to its case's name.
template <> struct RawTexts<VxFilterName> {
    static constexpr QLatin1StringView name{"VxFilterName"};
    static constexpr std::array values{
        QLatin1StringView("search"),   QLatin1StringView("startsWithSimple"), QLatin1StringView("genre"),
        QLatin1StringView("all"),      QLatin1StringView("service"),          QLatin1StringView("ids"),
        QLatin1StringView("parent"),   QLatin1StringView("studio"),           QLatin1StringView("newsDubbed"),
        QLatin1StringView("news"),     QLatin1StringView("country"),          QLatin1StringView("year"),
        QLatin1StringView("language"), QLatin1StringView("numbering"),        QLatin1StringView("concert")};
};

template <> struct RawTexts<VxFilterType> {
    static constexpr QLatin1StringView name{"VxFilterType"};
    // all is sent as *, the one text here that differs from its case name.
    static constexpr std::array values{QLatin1StringView("movie"),   QLatin1StringView("tvshow"),
                                       QLatin1StringView("concert"), QLatin1StringView("season"),
                                       QLatin1StringView("episode"), QLatin1StringView("*"),
                                       QLatin1StringView("trakt")};
};

template <> struct RawTexts<VxFilterOrder> {
    static constexpr QLatin1StringView name{"VxFilterOrder"};
    static constexpr std::array values{QLatin1StringView("asc"), QLatin1StringView("desc")};
};

template <> struct RawTexts<VxFilterSort> {
    static constexpr QLatin1StringView name{"VxFilterSort"};
    // The texts equal the case names and follow the same order.
    static constexpr std::array values{
        QLatin1StringView("score"),      QLatin1StringView("year"),     QLatin1StringView("premiered"),
        QLatin1StringView("dateAdded"),  QLatin1StringView("title"),    QLatin1StringView("playCount"),
        QLatin1StringView("lastSeen"),   QLatin1StringView("episode"),  QLatin1StringView("news"),
        QLatin1StringView("popularity"), QLatin1StringView("trending"), QLatin1StringView("langDateAdded")};
};

template <> struct RawTexts<VxFilterService> {
    static constexpr QLatin1StringView name{"VxFilterService"};
    static constexpr std::array values{
        QLatin1StringView("csfd"),   QLatin1StringView("imdb"), QLatin1StringView("trakt_with_type"),
        QLatin1StringView("tvdb"),   QLatin1StringView("slug"), QLatin1StringView("tmdb"),
        QLatin1StringView("fanart"), QLatin1StringView("trakt")};
};

template <> struct RawTexts<VxFilterCount> {
    static constexpr QLatin1StringView name{"VxFilterCount"};
    static constexpr std::array values{QLatin1StringView("titles"), QLatin1StringView("genres"),
                                       QLatin1StringView("studios"), QLatin1StringView("countries")};
};

template <> struct RawTexts<VxGenere> {
    static constexpr QLatin1StringView name{"VxGenere"};
    // Display texts in case order. Underscores become hyphens (SCI_FI is Sci-Fi, STAND_UP is
    // Stand-Up), except Fairy_Tale, which reads Fairy Tale.
    static constexpr std::array values{
        QLatin1StringView("Pornographic"),  QLatin1StringView("Action"),      QLatin1StringView("Animated"),
        QLatin1StringView("Animation"),     QLatin1StringView("Adventure"),   QLatin1StringView("Biographical"),
        QLatin1StringView("Catastrophic"),  QLatin1StringView("Comedy"),      QLatin1StringView("Competition"),
        QLatin1StringView("Crime"),         QLatin1StringView("Documentary"), QLatin1StringView("Fairytale"),
        QLatin1StringView("Drama"),         QLatin1StringView("Family"),      QLatin1StringView("Fantasy"),
        QLatin1StringView("Historical"),    QLatin1StringView("Horror"),      QLatin1StringView("IMAX"),
        QLatin1StringView("Educational"),   QLatin1StringView("Music"),       QLatin1StringView("Journalistic"),
        QLatin1StringView("Military"),      QLatin1StringView("Musical"),     QLatin1StringView("Mysterious"),
        QLatin1StringView("Psychological"), QLatin1StringView("Reality"),     QLatin1StringView("Romantic"),
        QLatin1StringView("Sci-Fi"),        QLatin1StringView("Short"),       QLatin1StringView("Sports"),
        QLatin1StringView("Stand-Up"),      QLatin1StringView("Talk-Show"),   QLatin1StringView("Telenovela"),
        QLatin1StringView("Thriller"),      QLatin1StringView("Travel"),      QLatin1StringView("Western"),
        QLatin1StringView("Erotic"),        QLatin1StringView("Fairy Tale")};
};

// The catalogue's access token: the value under CFBundleMirel in the app's information property list,
// as stored (normally text), read afresh on every call; nullopt when the list or the entry is missing.
std::optional<QVariant> catalogueAccessToken();

// One catalogue listing: which filter runs, with what. Values come from the static constructors;
// callers may change fields before the filter is sent.
class VxFilterModel {
public:
    // Also decides whether the values go out as value or as id.
    VxFilterName name;
    // Always sent, as its raw text.
    VxFilterType type;
    VxFilterOrder order;
    std::optional<VxFilterSort> sort;
    std::optional<VxFilterCount> count; // only in the request path of the A-Z counts, never in the query
    // Language codes sent as a list; only the two dubbed listings set them.
    std::optional<QStringList> lang;
    // One or more texts: a search text, ids, a genre text or a parent id, depending on the
    // constructor.
    std::optional<QStringList> value;
    std::optional<VxFilterService> service;
    // A day count kept as text, such as "365" for popularFilter and newsFilter.
    std::optional<QString> days;
    std::optional<qint64> limit;
    // initTmdbFilter, initImdbFilter and getNext leave it unset, so their queries carry no page.
    std::optional<qint64> page;
    std::optional<VxGenere> genre; // carried, never sent
    // These three are set together, and only getNext sets them.
    std::optional<QString> episode;
    std::optional<QString> season;
    std::optional<QString> root_parent;

    static VxFilterModel initTaktFilter(const QStringList &value, qint64 page, std::optional<qint64> limit);
    static VxFilterModel initTmdbFilter(qint64 value, std::optional<qint64> limit);
    static VxFilterModel initImdbFilter(const QString &value, std::optional<qint64> limit);
    static VxFilterModel azInit(VxFilterType type, const std::optional<QString> &value, qint64 page,
                                std::optional<qint64> limit);
    // Takes limit before page, unlike azInit, so check the argument order at call sites.
    static VxFilterModel searchStartSimpleInit(VxFilterType type, const std::optional<QString> &value,
                                               std::optional<qint64> limit, qint64 page);
    // limit and page are both required here, in that order.
    static VxFilterModel genere(VxGenere value, VxFilterType type, qint64 limit, qint64 page);
    static VxFilterModel allFillter(const QString &value, qint64 limit, qint64 page);
    // sort and limit are optional and come after page.
    static VxFilterModel mirelIDsFilter(const QStringList &mirelIDs, VxFilterType type, qint64 page,
                                        std::optional<VxFilterSort> sort, std::optional<qint64> limit);
    static VxFilterModel csfdFillter(const QStringList &serviceID, VxFilterType type, qint64 page,
                                     std::optional<VxFilterSort> sort, std::optional<qint64> limit);
    static VxFilterModel seasonFilter(const QString &mediaID, qint64 page, std::optional<qint64> limit);
    static VxFilterModel popularFilter(VxFilterType type, qint64 page, std::optional<qint64> limit);
    static VxFilterModel newsFilter(VxFilterType type, qint64 page, std::optional<qint64> limit);
    static VxFilterModel lastAddedFilter(VxFilterType type, qint64 page, std::optional<qint64> limit);
    static VxFilterModel trending(VxFilterType type, qint64 page, std::optional<qint64> limit);
    static VxFilterModel popular(VxFilterType type, qint64 page, std::optional<qint64> limit);
    static VxFilterModel lastMostWatched(VxFilterType type, qint64 page, std::optional<qint64> limit);
    static VxFilterModel lastReleasedDubbed(VxFilterType type, qint64 page, std::optional<qint64> limit);
    static VxFilterModel getNext(const QString &episode, const QString &season, const QString &root_parent,
                                 std::optional<qint64> limit);
    // Always asks for 100 titles per page.
    static VxFilterModel cast(const QString &name, qint64 page);

    // The query parameters: texts (QString), lists (QStringList), integers (qint64), and the access
    // token exactly as the app's information property list stores it under CFBundleMirel, read afresh
    // on every call (left out when the list or the entry is missing).
    QVariantMap buildFilterParameters() const;

private:
    // sort may be omitted and then stays nullopt; each static constructor fixes the other three.
    VxFilterModel(VxFilterName name, VxFilterType type, VxFilterOrder order, std::optional<VxFilterSort> sort = {});
};

} // namespace MirelKit
