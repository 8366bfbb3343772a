#pragma once

#include "platform/HttpTarget.h"

#include <QString>
#include <QStringList>

namespace tavio {

// The OpenSubtitles REST API (version 1) endpoints the app speaks, under "<opensubtitles host>/api/v1".
// The host is the "opensubtitles" service and the consumer key the "openSubtitlesApiKey" secret of
// the installation's configuration.
class OSRequest : public platform::HttpTarget {
public:
    enum class Case { login, findWith, download };

    static OSRequest login(const QString &name, const QString &pass);
    // `imdbid`: the digits of the title's IMDb id; `lang` goes out joined by ",".
    static OSRequest findWith(const QString &imdbid, const QStringList &lang, const QString &osTokenHash);
    // `id`: the file id as decimal text.
    static OSRequest download(const QString &id, const QString &name, const QString &osTokenHash);

    Case requestCase() const { return m_case; }

    QUrl baseURL() const override;
    QString path() const override;
    platform::HttpMethod method() const override;
    platform::Task task() const override;
    // "Content-Type" and "Api-Key" on every case; "Authorization" with the token as given (no scheme
    // word) on the search and the download.
    platform::HttpHeaders headers() const override;
    // A refused login is a failure, so that refused credentials are never taken for good ones; the
    // other answers reach decoding whatever their status.
    platform::Validation validation() const override;
    // Every case sends the consumer key, and a password or a token.
    bool carriesCredentials() const override { return true; }
    QString baseURLSetting() const override { return QStringLiteral("services/opensubtitles"); }
    // A login, a page of search results or a download link, as JSON.
    qint64 maxResponseBytes() const override { return 4 * 1024 * 1024; }

private:
    OSRequest(Case requestCase, QStringList values, QStringList lang = {})
        : m_case(requestCase), m_values(std::move(values)), m_lang(std::move(lang)) {}

    Case m_case;
    QStringList m_values; // the case's text payload, in order
    QStringList m_lang;
};

} // namespace tavio
