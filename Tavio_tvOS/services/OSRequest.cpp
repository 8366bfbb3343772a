/*
 * Builds the three OpenSubtitles requests. The factories store the case and its text payload in a
 * fixed order, and each HttpTarget override switches on the case to give path, method, parameters,
 * headers and validation. Payload positions are part of the contract: task reads values by index,
 * and headers takes the last value as the token.
 */
#include "Tavio_tvOS/services/OSRequest.h"

#include "Tavio_tvOS/services/ServiceHosts.h"
#include "platform/Config.h"

namespace tavio {

OSRequest OSRequest::login(const QString &name, const QString &pass) {
    // Values are [name, pass]; task reads index 0 as "username" and index 1 as "password".
    return {Case::login, {name, pass}};
}

OSRequest OSRequest::findWith(const QString &imdbid, const QStringList &lang, const QString &osTokenHash) {
    // Values are [imdbid, token], with the token last for headers; the languages are kept apart in
    // m_lang.
    return {Case::findWith, {imdbid, osTokenHash}, lang};
}

OSRequest OSRequest::download(const QString &id, const QString &name, const QString &osTokenHash) {
    // Values are [id, name, token]; the token must stay last.
    return {Case::download, {id, name, osTokenHash}};
}

QUrl OSRequest::baseURL() const {
    return serviceURL(QStringLiteral("opensubtitles"), QStringLiteral("/api/v1"));
}

QString OSRequest::path() const {
    switch (m_case) {
    case Case::login:
        return QStringLiteral("/login/");
    case Case::findWith:
        return QStringLiteral("/subtitles");
    case Case::download:
        return QStringLiteral("/download/");
    }
    // Reached only for a value outside the enum.
    return {};
}

platform::HttpMethod OSRequest::method() const {
    // Only the search is a GET; login and download post JSON bodies.
    return m_case == Case::findWith ? platform::HttpMethod::Get : platform::HttpMethod::Post;
}

platform::Task OSRequest::task() const {
    using platform::ParameterEncoding;
    switch (m_case) {
    case Case::login:
        return platform::Task::withParameters(
            {{QStringLiteral("username"), m_values.at(0)}, {QStringLiteral("password"), m_values.at(1)}},
            ParameterEncoding::JsonBody);
    case Case::findWith:
        return platform::Task::withParameters(
            {{QStringLiteral("imdb_id"), m_values.at(0)}, {QStringLiteral("languages"), m_lang.join(u',')}},
            ParameterEncoding::Query);
    case Case::download:
        return platform::Task::withParameters({{QStringLiteral("file_id"), m_values.at(0)},
                                               {QStringLiteral("file_name"), m_values.at(1)},
                                               {QStringLiteral("sub_format"), QStringLiteral("srt")}},
                                              ParameterEncoding::JsonBody);
    }
    // Reached only for a value outside the enum.
    return platform::Task::plain();
}

platform::HttpHeaders OSRequest::headers() const {
    platform::HttpHeaders headers{
        {"Content-Type", "application/json"},
        {"Api-Key", platform::Config::secret(QStringLiteral("openSubtitlesApiKey")).toUtf8()},
    };
    // A login's last value is the password, so skipping this case keeps the password out of the
    // Authorization header.
    if (m_case != Case::login)
        headers.append({"Authorization", m_values.constLast().toUtf8()});
    return headers;
}

platform::Validation OSRequest::validation() const {
    return m_case == Case::login ? platform::Validation::SuccessCodes : platform::Validation::None;
}

} // namespace tavio
