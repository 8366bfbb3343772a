#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <optional>

namespace platform {

enum class HttpMethod { Get, Head, Post, Put, Patch, Delete };

QByteArray httpMethodName(HttpMethod method); // "GET", "POST", ...

// Header names and values in the order they are sent.
using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;
// The first value under `name`, compared case-insensitively; empty when missing.
QByteArray headerValue(const HttpHeaders &headers, const QByteArray &name);
bool hasHeader(const HttpHeaders &headers, const QByteArray &name);

// Parameter values: text (QString), a list (QStringList or QVariantList, written as the key repeated
// once per element, no brackets), a flag (bool, written 1 or 0 in URL and form encoding), integers
// (decimal) and finite doubles. Anything else (maps, dates, bytes, null) cannot be encoded and fails
// the request with a parameter-encoding error. Keys go out in ascending order.
using Parameters = QVariantMap;

// Where the parameters go.
enum class ParameterEncoding {
    Query,    // always the URL query string, whatever the method
    ByMethod, // GET, HEAD and DELETE: the URL query string; other methods: a form-encoded body
    FormBody, // always a form-encoded body ("application/x-www-form-urlencoded; charset=utf-8")
    JsonBody, // a JSON object as the body ("application/json")
};

// What the request carries besides its URL and headers.
struct Task {
    std::optional<Parameters> parameters; // none: a plain request
    ParameterEncoding encoding = ParameterEncoding::ByMethod;

    static Task plain() { return {}; }
    static Task withParameters(Parameters parameters, ParameterEncoding encoding) {
        return {std::move(parameters), encoding};
    }
};

// Which status codes count as a response; any other ends the request with a status-code error.
enum class Validation {
    None,                    // every status is a response
    SuccessCodes,            // 200-299
    SuccessAndRedirectCodes, // 200-399
};

// One endpoint of an outside service. Every request target of the system (a type with one case per
// endpoint) implements this; the provider reads the members once per request, on the thread that
// subscribes, so values read from settings are fresh for every request.
class HttpTarget {
public:
    virtual ~HttpTarget() = default;

    // Scheme (http or https), host and base path.
    virtual QUrl baseURL() const = 0;
    // Appended to the base URL as a path component, with exactly one "/" between them; an empty path
    // leaves the base URL unchanged. Written percent-encoded: text from outside goes through
    // platform::pathSegment() so that it stays one segment.
    virtual QString path() const = 0;
    virtual HttpMethod method() const = 0;
    virtual Task task() const = 0;
    virtual HttpHeaders headers() const { return {}; }
    // Canned answer for stubbed providers; the system never stubs.
    virtual QByteArray sampleData() const { return {}; }
    virtual Validation validation() const { return Validation::None; }

    // Whether the requests carry a credential (a token, an API key, a password or its hash, the app's
    // own credential) in the URL, a header or the body. Such a request is built only for an https
    // origin or a loopback host (127.0.0.0/8, ::1, localhost), so that one typo in the configuration
    // cannot send it in clear; the refusal names baseURLSetting(). Its redirects never leave its
    // origin (see redirectRefusal()), so what it carries reaches no other host.
    virtual bool carriesCredentials() const { return false; }
    // The setting the base URL is read from ("services/catalogue"), named in errors about it.
    virtual QString baseURLSetting() const { return {}; }
    // Why no request can be made of this target at all (an id that cannot stand as a path segment),
    // checked before anything else; nullopt when there is nothing against it.
    virtual std::optional<QString> requestProblem() const { return std::nullopt; }

    // The most answer-body bytes a request of this target reads, fitting what it fetches. A longer
    // answer fails with a ResponseTooLargeError as soon as its announced length or the bytes that
    // came pass the limit, and the rest is never read.
    virtual qint64 maxResponseBytes() const { return kDefaultMaxResponseBytes; }
    static constexpr qint64 kDefaultMaxResponseBytes = 1024 * 1024;

    // How long a request of this target may take in all, from leaving to the last byte of its
    // answer (redirects included), before it ends with a time-out: an answer that trickles in never
    // holds a screen for ever. Zero for none (a media file, whose length has no bound).
    virtual std::chrono::milliseconds deadline() const { return kDefaultDeadline; }
    static constexpr std::chrono::milliseconds kDefaultDeadline{45000};
};

// The most bytes of one picture the app downloads: a 4K picture in any format it shows stays well
// under this.
inline constexpr qint64 kMaxImageBytes = 32 * 1024 * 1024;

} // namespace platform
