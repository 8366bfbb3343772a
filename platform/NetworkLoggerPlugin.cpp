/*
 * Writes one log line for each outgoing request and one for each result, with credential values
 * masked. willSend always prints the masked URL and, as the option flags say, the method, the
 * headers and the body. didReceive prints a response's status, masked URL and byte count, or an
 * error's description. Every masking helper decides by isSecretName, so one name test covers query
 * items, headers, form fields and JSON members. print sends each line to the output given at
 * construction, or to the platform logging category when none was given.
 */
#include "platform/NetworkLoggerPlugin.h"

#include "platform/HttpError.h"
#include "platform/Logging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace platform {

namespace {

// The one replacement text used by every masking helper in this file.
const QString redacted = QStringLiteral("<redacted>");

// "a=1&wst=x" with the values of secret names replaced; names and other values stay as they were.
QString redactedPairs(const QByteArray &encoded) {
    // A pair with no '=' is kept whole even when its name is secret, since it carries no value to
    // hide. The key is percent-decoded only for the name test; the output keeps it encoded.
    // Example: "a=1&wst=x&token" gives "a=1&wst=<redacted>&token".
    QStringList pairs;
    for (const QByteArray &pair : encoded.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        const bool secret = NetworkLoggerPlugin::isSecretName(QByteArray::fromPercentEncoding(key));
        pairs.append(QString::fromUtf8(secret && eq >= 0 ? key + '=' + redacted.toUtf8() : pair));
    }
    return pairs.join(QLatin1Char('&'));
}

// Walks a JSON value depth first. A member whose name is secret has its whole value replaced, even
// when that value is an object or array. Other members and every array element are walked further,
// and array elements are never tested by name. Scalars come back unchanged.
QJsonValue redactedJson(const QJsonValue &value) {
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            *it = NetworkLoggerPlugin::isSecretName(it.key().toUtf8()) ? QJsonValue(redacted) : redactedJson(*it);
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (auto it = array.begin(); it != array.end(); ++it)
            *it = redactedJson(*it);
        return array;
    }
    return value;
}

} // namespace

NetworkLoggerPlugin::NetworkLoggerPlugin(LogOptions options, Output output)
    : m_options(options), m_output(std::move(output)) {}

// The name is lowered first, so case does not matter. The exact names must match whole; the parts
// match anywhere in the name, so "monkey" (key) and "author" (auth) are also treated as secret.
bool NetworkLoggerPlugin::isSecretName(QByteArrayView name) {
    const QByteArray lower = name.toByteArray().toLower();
    static const QByteArrayList exact = {"wst", "authorization", "proxy-authorization", "cookie", "set-cookie"};
    static const QByteArrayList parts = {"token", "key", "pass", "secret", "auth"};
    return exact.contains(lower) ||
           std::any_of(parts.begin(), parts.end(), [&](const QByteArray &part) { return lower.contains(part); });
}

QString NetworkLoggerPlugin::redactedUrl(const QUrl &url) {
    // User info can hold a password and the fragment is dropped entirely; the query is removed
    // here and added back below with its values masked.
    const QUrl bare = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    QString text = QString::fromUtf8(bare.toEncoded());
    if (url.hasQuery())
        text += QLatin1Char('?') + redactedPairs(url.query(QUrl::FullyEncoded).toUtf8());
    return text;
}

QString NetworkLoggerPlugin::redactedHeaders(const HttpHeaders &headers) {
    QStringList lines;
    for (const auto &[name, value] : headers)
        lines.append(QString::fromLatin1(name) + QStringLiteral(": ") +
                     (isSecretName(name) ? redacted : QString::fromUtf8(value)));
    return QLatin1Char('[') + lines.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString NetworkLoggerPlugin::redactedBody(const QByteArray &body, const QByteArray &contentType) {
    // An empty body gives an empty string rather than "<0 bytes>".
    if (body.isEmpty())
        return {};
    const QByteArray type = contentType.toLower();
    if (type.startsWith("application/x-www-form-urlencoded"))
        return redactedPairs(body);
    // Any content type containing "json" is tried. Only a top-level object or array is reprinted,
    // compact and masked; a scalar or text that fails to parse falls through to the size line.
    if (type.contains("json")) {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        if (document.isObject())
            return QString::fromUtf8(
                QJsonDocument(redactedJson(document.object()).toObject()).toJson(QJsonDocument::Compact));
        if (document.isArray())
            return QString::fromUtf8(
                QJsonDocument(redactedJson(document.array()).toArray()).toJson(QJsonDocument::Compact));
    }
    // Bodies of any other type are never shown, only their size, e.g. "<512 bytes>".
    return QStringLiteral("<%1 bytes>").arg(body.size());
}

void NetworkLoggerPlugin::willSend(const HttpRequest &request, const HttpTarget &) {
    print(QStringLiteral("Request: ") + redactedUrl(request.url));
    if (m_options.testFlag(LogOption::RequestMethod))
        print(QStringLiteral("HTTP Request Method: ") + QString::fromLatin1(httpMethodName(request.method)));
    if (m_options.testFlag(LogOption::RequestHeaders))
        print(QStringLiteral("Request Headers: ") + redactedHeaders(request.headers));
    // Content-Type is passed so redactedBody can choose form or JSON masking.
    if (m_options.testFlag(LogOption::RequestBody) && !request.body.isEmpty())
        print(QStringLiteral("Request Body: ") + redactedBody(request.body, request.header("Content-Type")));
}

void NetworkLoggerPlugin::didReceive(const Result<Response> &result, const HttpTarget &) {
    if (result.ok()) {
        const Response &response = result.value();
        // The answer body is never printed, only its size. The URL falls back to the request's
        // when the response carries none.
        print(QStringLiteral("Response: %1 %2 (%3 bytes)")
                  .arg(response.statusCode)
                  .arg(redactedUrl(response.url.isEmpty() ? response.request.url : response.url))
                  .arg(response.data.size()));
        return;
    }
    print(QStringLiteral("Error: ") + result.error().description());
}

void NetworkLoggerPlugin::print(const QString &line) const {
    // An empty Output means no custom sink was given.
    if (m_output)
        m_output(line);
    else
        qCInfo(lcPlatform).noquote() << line;
}

} // namespace platform
