/*
 * Turns each request case into the parts the HTTP client asks for: base URL, path, method,
 * parameters and headers. Each accessor dispatches on the stored variant. Filter requests carry
 * only their filter parameters, the other cases carry the access token, and requestProblem() lets
 * the client refuse a request whose media id is empty.
 */
#include "MirelKit/Vx2Request.h"

#include "platform/AppInfo.h"
#include "platform/Config.h"
#include "platform/Device.h"
#include "platform/HttpEncoding.h"

using namespace Qt::StringLiterals;

namespace MirelKit {

namespace {

// Lets std::visit take one lambda per case, with a generic lambda as the catch-all.
template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

// Outside text as one path segment: "/", "?", "#" and "%" are escaped, and "." or ".." make the
// client refuse the request rather than move it to another endpoint (an empty id is refused by
// requestProblem()).
QString segment(const QString &text) {
    return platform::pathSegment(text);
}

QString filterPath(const VxFilterModel &filter) {
    return u"/media/filter/"_s + rawValue(filter.name);
}

} // namespace

QString Vx2Request::baseURLSetting() const {
    return u"services/catalogue"_s;
}

std::optional<QString> Vx2Request::requestProblem() const {
    // Only the four cases keyed by a media id are checked; Filter, AzSearch and TvProgram give
    // null and pass.
    const QString *mediaID = std::visit(Overloaded{
                                            [](const GetMedia &c) { return &c.mediaID; },
                                            [](const GetMediaFrom &c) { return &c.mediaID; },
                                            [](const GetStream &c) { return &c.mediaID; },
                                            [](const SetAsPlayed &c) { return &c.mediaID; },
                                            [](const auto &) -> const QString * { return nullptr; },
                                        },
                                        m_case);
    if (mediaID && mediaID->isEmpty())
        return u"the media id is empty"_s;
    return std::nullopt;
}

QUrl Vx2Request::baseURL() const {
    QUrl base = platform::Config::serviceBase(u"catalogue"_s);
    // An unset setting yields an empty URL; otherwise any path in the setting is replaced by
    // "/api".
    if (base.isEmpty())
        return {};
    base.setPath(u"/api"_s);
    return base;
}

QString Vx2Request::path() const {
    return std::visit(
        Overloaded{
            [](const GetMedia &c) { return u"/media/"_s + segment(c.mediaID); },
            [](const GetMediaFrom &c) {
                // The service's raw text is used as it stands; only the outside id is escaped.
                return u"/media/service/"_s + rawValue(c.service) + u'/' + segment(c.mediaID);
            },
            [](const Filter &c) { return filterPath(c.with); },
            [](const GetStream &c) { return u"/media/"_s + segment(c.mediaID) + u"/streams"_s; },
            [](const AzSearch &c) {
                // An A-Z search without a count has an empty path.
                return c.filter.count ? filterPath(c.filter) + u"/count/"_s + rawValue(*c.filter.count) : QString();
            },
            [](const SetAsPlayed &c) { return u"/media/played/"_s + segment(c.mediaID); },
            // The one path without a leading "/"; the client joins it under the base all the same.
            [](const TvProgram &c) { return u"media/tv/"_s + segment(c.date) + u"T00:00:00.000Z/program"_s; },
        },
        m_case);
}

platform::HttpMethod Vx2Request::method() const {
    // Only SetAsPlayed is sent as POST; every other case is a GET.
    return std::holds_alternative<SetAsPlayed>(m_case) ? platform::HttpMethod::Post : platform::HttpMethod::Get;
}

platform::Task Vx2Request::task() const {
    using platform::ParameterEncoding;
    // Filter requests carry only the filter's own parameters, with no access token.
    if (const auto *c = std::get_if<Filter>(&m_case))
        return platform::Task::withParameters(c->with.buildFilterParameters(), ParameterEncoding::ByMethod);
    if (const auto *c = std::get_if<AzSearch>(&m_case))
        return platform::Task::withParameters(c->filter.buildFilterParameters(), ParameterEncoding::ByMethod);

    // Without a token nothing is sent, not even the programme's station and page.
    const std::optional<QVariant> token = catalogueAccessToken();
    if (!token)
        return platform::Task::plain();
    platform::Parameters parameters{{u"access_token"_s, *token}};
    if (const auto *c = std::get_if<TvProgram>(&m_case)) {
        // Station and page join the token only for TvProgram.
        parameters.insert(u"station"_s, c->station);
        parameters.insert(u"page"_s, c->page);
    }
    // For SetAsPlayed, a POST, this keeps the token in the query rather than letting the method
    // choose; TvProgram's parameters also go in the query.
    const bool inQuery = std::holds_alternative<SetAsPlayed>(m_case) || std::holds_alternative<TvProgram>(m_case);
    return platform::Task::withParameters(parameters, inQuery ? ParameterEncoding::Query : ParameterEncoding::ByMethod);
}

platform::HttpHeaders Vx2Request::headers() const {
    const std::optional<QString> uuid = platform::Device::identifierForVendor();
    const std::optional<QString> version = platform::AppInfo::string(u"CFBundleShortVersionString"_s);
    // A missing device id or app version drops both headers rather than sending only one.
    if (!uuid || !version)
        return {};
    return {{"X-Uuid", uuid->toUtf8()}, {"User-Agent", "viv.adizavazavadavuv.izu_" + version->toUtf8()}};
}

} // namespace MirelKit
