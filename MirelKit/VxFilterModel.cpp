/*
 * Builds catalogue filter requests. Each static constructor fixes the filter name, title type,
 * order and sort for one listing, then sets the values and paging that listing needs.
 * buildFilterParameters turns the model into query parameters. Fields a constructor leaves unset
 * stay nullopt and are left out of the query, except value, which non-id filters always send.
 */
#include "MirelKit/VxFilterModel.h"

#include "platform/AppInfo.h"

using namespace Qt::StringLiterals;

namespace MirelKit {

namespace {
// The language codes sent as lang by lastMostWatched and lastReleasedDubbed.
const QStringList kDubbedLanguages{u"cs"_s, u"sk"_s};
} // namespace

std::optional<QVariant> catalogueAccessToken() {
    const std::optional<QVariantMap> info = platform::AppInfo::mainInfo();
    if (!info)
        return std::nullopt;
    const auto token = info->constFind(u"CFBundleMirel"_s);
    return token == info->cend() ? std::nullopt : std::optional(*token);
}

// Only the four given fields are set; every optional field, sort included when omitted, starts as
// nullopt.
VxFilterModel::VxFilterModel(VxFilterName name, VxFilterType type, VxFilterOrder order,
                             std::optional<VxFilterSort> sort)
    : name(name), type(type), order(order), sort(sort) {}

// A trakt lookup across all types by the given ids, with no sort.
VxFilterModel VxFilterModel::initTaktFilter(const QStringList &value, qint64 page, std::optional<qint64> limit) {
    VxFilterModel f(VxFilterName::service, VxFilterType::all, VxFilterOrder::desc);
    f.value = value;
    f.service = VxFilterService::traktWithType;
    f.page = page;
    f.limit = limit;
    return f;
}

VxFilterModel VxFilterModel::initTmdbFilter(qint64 value, std::optional<qint64> limit) {
    VxFilterModel f(VxFilterName::service, VxFilterType::all, VxFilterOrder::desc);
    // The numeric id goes out as a one-item text list: 550 becomes ["550"].
    f.value = QStringList{QString::number(value)};
    f.service = VxFilterService::tmdb;
    // No page is set, so the query carries no page key.
    f.limit = limit;
    return f;
}

VxFilterModel VxFilterModel::initImdbFilter(const QString &value, std::optional<qint64> limit) {
    VxFilterModel f(VxFilterName::service, VxFilterType::all, VxFilterOrder::desc);
    f.value = QStringList{value};
    f.service = VxFilterService::imdb;
    f.limit = limit;
    return f;
}

// Same filter as searchStartSimpleInit, but sorted by title and with count set to titles; an
// absent value becomes an empty list.
VxFilterModel VxFilterModel::azInit(VxFilterType type, const std::optional<QString> &value, qint64 page,
                                    std::optional<qint64> limit) {
    VxFilterModel f(VxFilterName::startsWithSimple, type, VxFilterOrder::desc, VxFilterSort::title);
    f.count = VxFilterCount::titles;
    f.value = value ? QStringList{*value} : QStringList{};
    f.page = page;
    f.limit = limit;
    return f;
}

VxFilterModel VxFilterModel::searchStartSimpleInit(VxFilterType type, const std::optional<QString> &value,
                                                   std::optional<qint64> limit, qint64 page) {
    // Neither sort nor count is set here.
    VxFilterModel f(VxFilterName::startsWithSimple, type, VxFilterOrder::desc);
    f.value = value ? QStringList{*value} : QStringList{};
    f.page = page;
    f.limit = limit;
    return f;
}

VxFilterModel VxFilterModel::genere(VxGenere value, VxFilterType type, qint64 limit, qint64 page) {
    VxFilterModel f(VxFilterName::genre, type, VxFilterOrder::desc, VxFilterSort::trending);
    // The genre's display text is sent, so SCI_FI goes out as Sci-Fi.
    f.value = QStringList{QString(rawValue(value))};
    f.limit = limit;
    f.page = page;
    return f;
}

// A free-text search over all types, ranked by score.
VxFilterModel VxFilterModel::allFillter(const QString &value, qint64 limit, qint64 page) {
    VxFilterModel f(VxFilterName::search, VxFilterType::all, VxFilterOrder::desc, VxFilterSort::score);
    f.value = QStringList{value};
    f.limit = limit;
    f.page = page;
    return f;
}

VxFilterModel VxFilterModel::mirelIDsFilter(const QStringList &mirelIDs, VxFilterType type, qint64 page,
                                            std::optional<VxFilterSort> sort, std::optional<qint64> limit) {
    // Filter name ids makes buildFilterParameters send the list under id rather than value.
    VxFilterModel f(VxFilterName::ids, type, VxFilterOrder::desc, sort);
    f.value = mirelIDs;
    f.page = page;
    f.limit = limit;
    return f;
}

VxFilterModel VxFilterModel::csfdFillter(const QStringList &serviceID, VxFilterType type, qint64 page,
                                         std::optional<VxFilterSort> sort, std::optional<qint64> limit) {
    VxFilterModel f(VxFilterName::service, type, VxFilterOrder::desc, sort);
    f.value = serviceID;
    f.service = VxFilterService::csfd;
    f.page = page;
    f.limit = limit;
    return f;
}

VxFilterModel VxFilterModel::seasonFilter(const QString &mediaID, qint64 page, std::optional<qint64> limit) {
    // Episodes under one parent in ascending episode order; this is the only constructor here that
    // uses asc.
    VxFilterModel f(VxFilterName::parent, VxFilterType::season, VxFilterOrder::asc, VxFilterSort::episode);
    f.value = QStringList{mediaID};
    f.page = page;
    f.limit = limit;
    return f;
}

namespace {
// Takes the model by value and returns it with page and limit set, so each listing constructor
// below ends the same way.
VxFilterModel paged(VxFilterModel f, qint64 page, std::optional<qint64> limit) {
    f.page = page;
    f.limit = limit;
    return f;
}
} // namespace

VxFilterModel VxFilterModel::popularFilter(VxFilterType type, qint64 page, std::optional<qint64> limit) {
    VxFilterModel f(VxFilterName::all, type, VxFilterOrder::desc, VxFilterSort::playCount);
    // Play count over the last 365 days; popular() instead sorts by popularity with no day window.
    f.days = u"365"_s;
    return paged(f, page, limit);
}

VxFilterModel VxFilterModel::newsFilter(VxFilterType type, qint64 page, std::optional<qint64> limit) {
    VxFilterModel f(VxFilterName::news, type, VxFilterOrder::desc, VxFilterSort::dateAdded);
    f.days = u"365"_s;
    return paged(f, page, limit);
}

// Unlike newsFilter, it uses the all filter name and has no day window.
VxFilterModel VxFilterModel::lastAddedFilter(VxFilterType type, qint64 page, std::optional<qint64> limit) {
    return paged(VxFilterModel(VxFilterName::all, type, VxFilterOrder::desc, VxFilterSort::dateAdded), page, limit);
}

VxFilterModel VxFilterModel::trending(VxFilterType type, qint64 page, std::optional<qint64> limit) {
    return paged(VxFilterModel(VxFilterName::all, type, VxFilterOrder::desc, VxFilterSort::trending), page, limit);
}

VxFilterModel VxFilterModel::popular(VxFilterType type, qint64 page, std::optional<qint64> limit) {
    return paged(VxFilterModel(VxFilterName::all, type, VxFilterOrder::desc, VxFilterSort::popularity), page, limit);
}

// Play count over the last 7 days, with lang set to the dubbed languages.
VxFilterModel VxFilterModel::lastMostWatched(VxFilterType type, qint64 page, std::optional<qint64> limit) {
    VxFilterModel f(VxFilterName::all, type, VxFilterOrder::desc, VxFilterSort::playCount);
    f.lang = kDubbedLanguages;
    f.days = u"7"_s;
    return paged(f, page, limit);
}

VxFilterModel VxFilterModel::lastReleasedDubbed(VxFilterType type, qint64 page, std::optional<qint64> limit) {
    VxFilterModel f(VxFilterName::newsDubbed, type, VxFilterOrder::desc, VxFilterSort::langDateAdded);
    f.lang = kDubbedLanguages;
    // A 730-day window, twice that of newsFilter.
    f.days = u"730"_s;
    return paged(f, page, limit);
}

VxFilterModel VxFilterModel::getNext(const QString &episode, const QString &season, const QString &root_parent,
                                     std::optional<qint64> limit) {
    // season, episode and root_parent go out as their own keys; no value is set, so value is sent
    // as an empty text.
    VxFilterModel f(VxFilterName::numbering, VxFilterType::all, VxFilterOrder::desc);
    f.episode = episode;
    f.season = season;
    f.root_parent = root_parent;
    f.limit = limit;
    return f;
}

VxFilterModel VxFilterModel::cast(const QString &name, qint64 page) {
    // Searches for the name, sorted by year in descending order.
    VxFilterModel f(VxFilterName::search, VxFilterType::all, VxFilterOrder::desc, VxFilterSort::year);
    f.value = QStringList{name};
    f.limit = 100;
    f.page = page;
    return f;
}

// Keys are added only for set fields, except order and type, which are always sent, and value,
// which is always sent for non-id filters. Example: seasonFilter("x", 2, 20) gives order asc, type
// season, sort episode, value ["x"], page 2 and limit 20, plus access_token when the property list
// holds it.
QVariantMap VxFilterModel::buildFilterParameters() const {
    QVariantMap parameters;
    // order is mapped here directly rather than through its raw texts; both give asc and desc.
    parameters.insert(u"order"_s, order == VxFilterOrder::desc ? u"desc"_s : u"asc"_s);
    parameters.insert(u"type"_s, QString(rawValue(type)));
    if (sort)
        parameters.insert(u"sort"_s, QString(rawValue(*sort)));
    if (lang)
        parameters.insert(u"lang"_s, *lang);
    // Non-id filters always send value, as an empty text when it is unset; the ids filter sends
    // its list under id, and only when present.
    if (name != VxFilterName::ids)
        parameters.insert(u"value"_s, value ? QVariant(*value) : QVariant(QString(u""_s)));
    else if (value)
        parameters.insert(u"id"_s, *value);
    if (service)
        parameters.insert(u"service"_s, QString(rawValue(*service)));
    if (days)
        parameters.insert(u"days"_s, *days);
    if (limit)
        parameters.insert(u"limit"_s, *limit);
    if (const std::optional<QVariant> token = catalogueAccessToken())
        parameters.insert(u"access_token"_s, *token);
    if (page)
        parameters.insert(u"page"_s, *page);
    if (season)
        parameters.insert(u"season"_s, *season);
    if (episode)
        parameters.insert(u"episode"_s, *episode);
    if (root_parent)
        parameters.insert(u"root_parent"_s, *root_parent);
    return parameters;
}

} // namespace MirelKit
