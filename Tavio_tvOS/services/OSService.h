#pragma once

#include "Tavio_tvOS/services/OSModels.h"
#include "Tavio_tvOS/services/OSRequest.h"
#include "platform/HttpProvider.h"
#include "platform/Publisher.h"

#include <QStringList>

#include <memory>

namespace tavio {

// The OpenSubtitles client's operations.
class OpenSubtitlesAPIServicing {
public:
    virtual ~OpenSubtitlesAPIServicing() = default;
    virtual platform::Publisher<OSLoginResult> login(const QString &name, const QString &pass) = 0;
    virtual platform::Publisher<QList<OSDownload>> find(const QString &imdbid, const QStringList &lang,
                                                        const QString &osTokenHash) = 0;
    virtual platform::Publisher<OSDownload> getDownload(const QString &id, const QString &name,
                                                        const QString &osTokenHash) = 0;
};

// The OpenSubtitles REST API client. Every request is sent on subscription, once more after a
// failure of the client itself, and its answer decoded whatever its status (a refused login
// excepted, which fails); failures are mapped as catchCommonErrors() does. Delivered on the main
// thread.
class OSService : public OpenSubtitlesAPIServicing {
public:
    enum class Language { cz, sk, en };

    enum class OSError {
        noImdbID,                 // the IMDb id has no number part to search for
        emptyData,                // a language has no downloadable subtitle
        lessLanguagesThanExpeced, // fewer than three per-language downloads were formed
    };

    OSService();
    ~OSService() override;

    platform::Publisher<OSLoginResult> login(const QString &name, const QString &pass) override;
    // One search for the title, then one download per language (Czech, Slovak, English) of the
    // best-rated subtitle in it; the three downloads in that order.
    platform::Publisher<QList<OSDownload>> find(const QString &imdbid, const QStringList &lang,
                                                const QString &osTokenHash) override;
    platform::Publisher<OSDownload> getDownload(const QString &id, const QString &name,
                                                const QString &osTokenHash) override;

    // The search id of an IMDb id: the last piece between "t"s ("tt0111161" gives "0111161").
    static std::optional<QString> searchId(const QString &imdbid);
    // The search's entries, best rated first; entries without a rating keep their place among
    // themselves and go after the rated ones.
    static QList<OSData> orderedByRating(QList<OSData> data);
    // The entry a language's download takes: the first of `ordered` in that language. None when
    // there is none; an entry without a downloadable file is still the one taken.
    static std::optional<OSData> choice(const QList<OSData> &ordered, Language language);

    static QList<Language> allLanguages() { return {Language::cz, Language::sk, Language::en}; }

    const platform::HttpProvider<OSRequest> &apiClient() const { return m_apiClient; }

private:
    platform::HttpProvider<OSRequest> m_apiClient;
    // The search's downloads hold the service weakly through this.
    std::shared_ptr<OSService *> m_self;
};

QString rawValue(OSService::Language language);
std::optional<OSService::Language> languageFromRawValue(const QString &raw);
// The suffix of a downloaded file's language name, e.g. "_cs_ces_cze_ces".
QString languageSuffix(OSService::Language language);
QString errorDescription(OSService::OSError error);

} // namespace tavio
