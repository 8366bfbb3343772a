#pragma once

#include "platform/HttpPlugin.h"

#include <QFlags>

#include <functional>

namespace platform {

// Prints each request (URL, and as configured its method, headers and body) and each outcome to the
// console. Secrets never reach the output: the values of headers, query items, form fields and JSON
// members whose names mark a credential ("Authorization", "Api-Key", "PRIVATE-TOKEN",
// "access_token", "wst", "api_key", and any name with token, key, pass, secret or auth in it) are
// replaced by "<redacted>". Answer bodies are never printed (they can hold signed links).
class NetworkLoggerPlugin : public HttpPlugin {
public:
    enum class LogOption {
        RequestMethod = 0x1,
        RequestHeaders = 0x2,
        RequestBody = 0x4,
    };
    Q_DECLARE_FLAGS(LogOptions, LogOption)
    using Output = std::function<void(const QString &line)>;

    // Default output: the platform's logging category, at info level.
    explicit NetworkLoggerPlugin(LogOptions options = {LogOption::RequestMethod, LogOption::RequestHeaders},
                                 Output output = {});

    void willSend(const HttpRequest &request, const HttpTarget &target) override;
    void didReceive(const Result<Response> &result, const HttpTarget &target) override;

    static bool isSecretName(QByteArrayView name);
    static QString redactedUrl(const QUrl &url);
    static QString redactedHeaders(const HttpHeaders &headers);
    static QString redactedBody(const QByteArray &body, const QByteArray &contentType);

private:
    void print(const QString &line) const;

    LogOptions m_options;
    Output m_output;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(NetworkLoggerPlugin::LogOptions)

} // namespace platform
