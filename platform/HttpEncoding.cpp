/*
 * Turns an HttpTarget into an HttpRequest. makeRequest() first refuses a target that reports a
 * problem. It then joins the base URL and path with escaping and refuses dot segments. Next it
 * refuses credentials over plain http to another machine, and then header lines that could break
 * the request. Finally it encodes the target's parameters as a JSON body, a query string or a form
 * body, according to the task's encoding and the method. Each refusal comes back as an Error
 * holding an HttpError, so the first failing step ends the request.
 */
#include "platform/HttpEncoding.h"

#include "platform/HttpError.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>

#include <cmath>

namespace platform {

namespace {

// The unreserved set of RFC 3986; percentEncode() escapes every other byte.
bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A space (0x20) becomes "%20" and the byte 0xC3 becomes "%C3". The cast to unsigned keeps bytes
// at or above 0x80 from giving a negative shift and index.
void appendEscaped(QByteArray &out, char c) {
    static const char hex[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += hex[byte >> 4];
    out += hex[byte & 0xF];
}

// A target's path text made safe to stand in a URL path: existing escapes and the characters a path
// may hold stay; "?", "#", blanks, non-ASCII and a "%" that starts no escape are escaped.
QByteArray escapePathText(const QString &path) {
    // Sub-delimiters plus ":", "@" and "/"; "?" and "#" are absent, so a path can never start a
    // query or fragment.
    static const QByteArray allowedInPath("!$&'()*+,;=:@/");
    const QByteArray bytes = path.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        // An escape is kept only when two hex digits follow: "a%2Fb" stays as it is, but "100%"
        // becomes "100%25".
        const bool escapeStart = c == '%' && i + 2 < bytes.size() && isHex(bytes.at(i + 1)) && isHex(bytes.at(i + 2));
        if (isUnreserved(c) || allowedInPath.contains(c) || escapeStart)
            out += c;
        else
            appendEscaped(out, c);
    }
    return out;
}

ParameterEncodingError unsupported(const QString &key, const QVariant &value) {
    // When the value's type has no name, the message says "null" instead.
    const char *type = value.metaType().name();
    return {key, QStringLiteral("a value of type %1 is not a text, number, flag or list")
                     .arg(QString::fromLatin1(type ? type : "null"))};
}

// A scalar value as URL-encoded text.
std::optional<QByteArray> scalarText(const QVariant &value) {
    // Bools become "1" or "0". Signed and unsigned integers go through 64-bit numbers. Lists, maps
    // and any other type give nullopt, which the caller turns into an error.
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().toUtf8();
    case QMetaType::Bool:
        return QByteArray(value.toBool() ? "1" : "0");
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return QByteArray::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return QByteArray::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        // Shortest round-trip form: 2.5 gives "2.5" and 1e21 gives "1e+21"; NaN and infinities
        // were refused above.
        return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
    }
    default:
        return std::nullopt;
    }
}

// An empty or null QVariant becomes JSON null. Lists and maps recurse, and one element that cannot
// convert fails the whole value.
std::optional<QJsonValue> jsonValue(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QJsonValue(QJsonValue::Null);
    case QMetaType::QString:
        return QJsonValue(value.toString());
    case QMetaType::Bool:
        return QJsonValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::UShort:
        return QJsonValue(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        return std::isfinite(d) ? std::optional<QJsonValue>(QJsonValue(d)) : std::nullopt;
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant &element : value.toList()) {
            const auto converted = jsonValue(element);
            if (!converted)
                return std::nullopt;
            array.append(*converted);
        }
        return QJsonValue(array);
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            const auto converted = jsonValue(it.value());
            if (!converted)
                return std::nullopt;
            object.insert(it.key(), *converted);
        }
        return QJsonValue(object);
    }
    default:
        return std::nullopt;
    }
}

// Only these two types are spread into repeated pairs; a QVariantMap reaches scalarText() and
// fails there.
bool isList(const QVariant &value) {
    return value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList;
}

bool placesInQuery(const Task &task, HttpMethod method) {
    switch (task.encoding) {
    case ParameterEncoding::Query:
        return true;
    case ParameterEncoding::ByMethod:
        // Under ByMethod, GET, HEAD and DELETE carry parameters in the query; every other method
        // carries them in a form body.
        return method == HttpMethod::Get || method == HttpMethod::Head || method == HttpMethod::Delete;
    case ParameterEncoding::FormBody:
    case ParameterEncoding::JsonBody:
        return false;
    }
    return false;
}

std::optional<QString> invalidHeader(const HttpHeaders &headers) {
    for (const auto &[name, value] : headers) {
        // The name must be non-empty visible ASCII without ":". On platforms where char is signed,
        // "c <= ' '" also catches bytes at or above 0x80, and the cast catches them where char is
        // unsigned.
        const bool badName = name.isEmpty() || std::any_of(name.begin(), name.end(), [](char c) {
                                 return c <= ' ' || c == ':' || static_cast<unsigned char>(c) >= 0x7F;
                             });
        // CR, LF or NUL in a value could end the header line early, so any of them refuses the
        // whole request; only the first bad header is named.
        const bool badValue = value.contains('\r') || value.contains('\n') || value.contains('\0');
        if (badName || badValue)
            return QStringLiteral("the header \"%1\" is not a valid header line").arg(QString::fromLatin1(name));
    }
    return std::nullopt;
}

} // namespace

// Works on UTF-8 bytes: "a b/é" gives "a%20b%2F%C3%A9". The reserve is the worst case of three
// bytes out for each byte in.
QByteArray percentEncode(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (isUnreserved(c))
            out += c;
        else
            appendEscaped(out, c);
    }
    return out;
}

QString pathSegment(const QString &value) {
    // Because "/" is escaped too, the value stays a single path segment.
    return QString::fromLatin1(percentEncode(value));
}

Result<QByteArray> encodeQuery(const Parameters &parameters) {
    QList<QByteArray> pairs;
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        const QByteArray key = percentEncode(it.key());
        // A list repeats its key, so {"id": [1, 2]} gives "id=1&id=2". An empty list adds nothing,
        // and empty parameters give an empty text.
        const QVariantList values = isList(it.value()) ? it.value().toList() : QVariantList{it.value()};
        for (const QVariant &value : values) {
            const auto text = scalarText(value);
            if (!text)
                return Error(unsupported(it.key(), value));
            // The scalar's text is escaped again as a whole, so "a&b" cannot split into two pairs.
            pairs.append(key + '=' + percentEncode(QString::fromUtf8(*text)));
        }
    }
    return pairs.join('&');
}

Result<QByteArray> encodeJsonObject(const Parameters &parameters) {
    QJsonObject object;
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        const auto value = jsonValue(it.value());
        if (!value)
            return Error(unsupported(it.key(), it.value()));
        object.insert(it.key(), *value);
    }
    // Compact output, with no spaces or line breaks.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

Result<QUrl> joinPath(const QUrl &base, const QString &path) {
    const QString scheme = base.scheme().toLower();
    if (!base.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        base.host().isEmpty())
        return Error(HttpError::requestMapping(QStringLiteral("the base URL is not an http or https URL")));
    // The fragment goes even when the path is empty, so the base's "#..." never reaches the
    // request.
    QUrl joined = base.adjusted(QUrl::RemoveFragment);
    if (!path.isEmpty()) {
        QByteArray basePath = base.path(QUrl::FullyEncoded).toUtf8();
        while (basePath.endsWith('/'))
            basePath.chop(1);
        QByteArray tail = escapePathText(path);
        while (tail.startsWith('/'))
            tail.remove(0, 1);
        QByteArray encoded = base.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded();
        encoded += basePath + '/' + tail;
        if (base.hasQuery())
            encoded += '?' + base.query(QUrl::FullyEncoded).toUtf8();
        joined = QUrl::fromEncoded(encoded, QUrl::StrictMode);
        if (!joined.isValid())
            return Error(HttpError::requestMapping(QStringLiteral("the path does not form a valid URL")));
    }
    // QUrl turns "%2E" back into "." and the network stack then resolves dot segments; "%2F" stays
    // escaped, so segments are split on the encoded path.
    QStringList segments = joined.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    // Case-insensitive, so "%2e%2E" is also seen as "..".
    for (QString &segment : segments)
        segment.replace(QLatin1String("%2E"), QLatin1String("."), Qt::CaseInsensitive);
    // The empty segments that slashes leave are allowed; "a/%2e%2e/b" is refused.
    if (segments.contains(QLatin1String(".")) || segments.contains(QLatin1String("..")))
        return Error(HttpError::requestMapping(QStringLiteral("the path holds a \".\" or \"..\" segment")));
    return joined;
}

namespace {

bool isLoopbackHost(const QString &host) {
    QHostAddress address;
    if (address.setAddress(host))
        return address.isLoopback();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

// Refuses a credential-carrying target whose base is neither https nor on this machine.
std::optional<QString> insecureCredentialProblem(const HttpTarget &target, const QUrl &base) {
    if (!target.carriesCredentials() || base.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ||
        isLoopbackHost(base.host()))
        return std::nullopt;
    const QString setting =
        target.baseURLSetting().isEmpty() ? QStringLiteral("the base URL") : target.baseURLSetting();
    const QString origin = base.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                         QUrl::RemoveUserInfo | QUrl::StripTrailingSlash)
                               .toString();
    return QStringLiteral("%1 is %2, but this request carries credentials, which go only over https or to this "
                          "machine; set %1 to an https:// URL")
        .arg(setting, origin);
}

} // namespace

Result<HttpRequest> makeRequest(const HttpTarget &target) {
    if (const std::optional<QString> problem = target.requestProblem())
        return Error(HttpError::requestMapping(*problem));
    const QUrl base = target.baseURL();
    // The URL is built before the credential check, so a malformed base fails here with its own
    // message.
    auto url = joinPath(base, target.path());
    if (!url)
        return url.error();
    if (const std::optional<QString> problem = insecureCredentialProblem(target, base))
        return Error(HttpError::requestMapping(*problem));
    HttpRequest request;
    request.method = target.method();
    request.url = url.value();
    request.headers = target.headers();
    if (const auto problem = invalidHeader(request.headers))
        return Error(HttpError::requestMapping(*problem));

    const Task task = target.task();
    // With no parameters, the request has no body and gets no Content-Type.
    if (!task.parameters)
        return request;
    // JSON bodies ignore the method: even a GET sends them in the body.
    if (task.encoding == ParameterEncoding::JsonBody) {
        auto body = encodeJsonObject(*task.parameters);
        if (!body)
            return Error(HttpError::parameterEncoding(body.error()));
        request.body = std::move(body).value();
        // A Content-Type the target already set is kept.
        if (!hasHeader(request.headers, "Content-Type"))
            request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
        return request;
    }
    auto encoded = encodeQuery(*task.parameters);
    if (!encoded)
        return Error(HttpError::parameterEncoding(encoded.error()));
    if (placesInQuery(task, request.method)) {
        // Parameters are appended after the base's own query: "?k=1" with {"a": "x"} gives
        // "?k=1&a=x". An empty encoding leaves the URL untouched.
        if (!encoded.value().isEmpty()) {
            const QByteArray existing = request.url.query(QUrl::FullyEncoded).toUtf8();
            request.url.setQuery(
                QString::fromLatin1(existing.isEmpty() ? encoded.value() : existing + '&' + encoded.value()),
                QUrl::StrictMode);
        }
    } else {
        // The form body and its Content-Type are set even when the encoding is empty.
        request.body = std::move(encoded).value();
        if (!hasHeader(request.headers, "Content-Type"))
            request.headers.append({QByteArrayLiteral("Content-Type"),
                                    QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8")});
    }
    return request;
}

} // namespace platform
