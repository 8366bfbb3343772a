/*
 * Judges, locates and builds a redirect's next hop: redirectRefusal() tests its scheme, host and
 * port, redirectTarget() turns a Location header into an absolute URL, and redirectedRequest()
 * rewrites the request for that URL. The functions keep no state of their own, so a follower can
 * call them hop by hop in any order it needs.
 */
#include "platform/HttpRedirect.h"

#include <QStringDecoder>

namespace platform {

namespace {

bool isWebScheme(const QString &scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

int effectivePort(const QUrl &url) {
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

// Scheme, host and any explicit port only, so no path, query or user info ever reaches the refusal
// text.
QString originOf(const QUrl &url) {
    return url
        .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo |
                  QUrl::StripTrailingSlash)
        .toString();
}

} // namespace

std::optional<QString> redirectRefusal(const QUrl &from, const QUrl &to, bool carriesCredentials) {
    const QString fromScheme = from.scheme().toLower();
    const QString toScheme = to.scheme().toLower();
    if (!to.isValid())
        return QStringLiteral("it is no address that can be followed");
    if (to.host().isEmpty() || !isWebScheme(toScheme))
        return QStringLiteral("only http and https addresses are followed");
    if (fromScheme == QLatin1String("https") && toScheme == QLatin1String("http"))
        return QStringLiteral("it leads from https down to plain http");
    // Hosts compare case-insensitively, schemes were lowercased above and ports go through
    // effectivePort(), so only a real change of origin refuses.
    if (carriesCredentials && (fromScheme != toScheme || from.host().compare(to.host(), Qt::CaseInsensitive) != 0 ||
                               effectivePort(from) != effectivePort(to)))
        return QStringLiteral("the request carries credentials, which go nowhere but to %1").arg(originOf(from));
    return std::nullopt;
}

bool isFollowedRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QUrl redirectTarget(const QUrl &from, const QByteArray &location) {
    const QByteArray trimmed = location.trimmed();
    if (trimmed.isEmpty())
        return {};
    // UTF-8 where it is; else the bytes above ASCII are kept as they came, percent-encoded.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(trimmed);
    // Invalid UTF-8 is percent-encoded byte by byte, leaving URL delimiters and '%' untouched so
    // the URL's structure and any existing escapes survive.
    if (utf8.hasError())
        text = QString::fromLatin1(trimmed.toPercentEncoding(QByteArrayLiteral(":/?#[]@!$&'()*+,;=%~")));
    // Tolerant: spaces, "|" and the like are percent-encoded instead of failing the whole URL.
    const QUrl relative(text, QUrl::TolerantMode);
    if (!relative.isValid())
        return {};
    return from.resolved(relative);
}

HttpRequest redirectedRequest(const HttpRequest &request, int status, const QUrl &to) {
    HttpRequest next = request;
    next.url = to;
    // E.g. a POST answered 302 becomes a body-less GET, a PUT answered 302 keeps its method and
    // body, and a HEAD answered 303 stays HEAD.
    const bool toGet = (status == 303 && request.method != HttpMethod::Head) ||
                       ((status == 301 || status == 302) && request.method == HttpMethod::Post);
    if (toGet) {
        next.method = HttpMethod::Get;
        next.body.clear();
        next.headers.removeIf([](const auto &h) {
            return h.first.compare("Content-Type", Qt::CaseInsensitive) == 0 ||
                   h.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
        });
    }
    return next;
}

} // namespace platform
