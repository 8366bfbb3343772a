#pragma once

#include "platform/Error.h"
#include "platform/Response.h"

#include <optional>

namespace platform {

// A failure below HTTP: no connection, a reset, a time-out, a refused certificate.
struct TransportError {
    int code = 0;    // QNetworkReply::NetworkError
    QString message; // the network stack's text, without the request's query
    QString description() const { return message; }
    bool operator==(const TransportError &) const = default;
};

// An answer redirecting where the request may not follow it (see redirectRefusal()), or one more
// redirect than a request follows.
struct RedirectRefusedError {
    QUrl location;  // where the answer pointed, without its query, user info and fragment
    QString reason; // why it is not followed
    // The Location as it came, when it names no address (`location` is then invalid): without its
    // query and user info, and cut short when long.
    QString received;
    // "The answer redirects to https://other.example/x, where this request may not go: <reason>."
    QString description() const;
    bool operator==(const RedirectRefusedError &) const = default;
};

// An answer longer than the request reads (HttpTarget::maxResponseBytes()).
struct ResponseTooLargeError {
    QString host;     // who answered
    qint64 limit = 0; // bytes
    // "The answer of api.example is larger than the 8 MB this request reads."
    QString description() const;
    bool operator==(const ResponseTooLargeError &) const = default;
};

// A parameter value the chosen encoding cannot write.
struct ParameterEncodingError {
    QString key;
    QString reason;
    // "Parameter \"access_token\" cannot be encoded: a map is not a text, number, flag or list"
    QString description() const;
    bool operator==(const ParameterEncodingError &) const = default;
};

// The HTTP client's own failure. Callers ask the kind and read its payload.
struct HttpError {
    enum class Kind {
        underlying,        // the exchange failed: below HTTP (TransportError), at a redirect the request may
                           // not follow (RedirectRefusedError) or at an answer longer than it reads
                           // (ResponseTooLargeError); `error` holds why, `response` what came if anything
        objectMapping,     // the body did not decode; `error` is the decoder's, `response` the answer
        parameterEncoding, // the target's parameters could not be encoded; `error` says which and why
        statusCode,        // the status is outside the target's validation; `response` the answer
        requestMapping,    // no request can be made of the target (bad URL, path or header); `reason`
    };

    Kind kind = Kind::underlying;
    std::optional<Error> error;
    std::optional<Response> response;
    QString reason;

    static HttpError underlying(Error error, std::optional<Response> response = std::nullopt);
    static HttpError objectMapping(Error decoderError, Response response);
    static HttpError parameterEncoding(Error error);
    static HttpError statusCode(Response response);
    static HttpError requestMapping(QString reason);

    // underlying: the underlying error's text; objectMapping and parameterEncoding: a sentence with
    // the underlying error's text; statusCode: "Status Code: N, Data Length: M".
    QString description() const;
};

} // namespace platform
