/*
 * Implements the OpenSubtitles client. send wraps each OSRequest in response decoding and the
 * common error mapping. find chains a search, a rating sort, a per-language pick and three
 * downloads joined into one list. Free helpers map languages to the API's codes and to the
 * suffixes of downloaded file names.
 */
#include "Tavio_tvOS/services/OSService.h"

#include "Tavio_tvOS/core/CommonErrors.h"
#include "platform/CommonErrorTexts.h"
#include "platform/ResponseDecoding.h"

#include <algorithm>
#include <tuple>

namespace tavio {

namespace {

// Decodes the answer as T; failures are then mapped by catchCommonErrors.
template <class T> platform::Publisher<T> send(const platform::HttpProvider<OSRequest> &client, OSRequest request) {
    return catchCommonErrors(platform::requestDecoded<T>(client, std::move(request)));
}

} // namespace

QString rawValue(OSService::Language language) {
    switch (language) {
    case OSService::Language::cz:
        return QStringLiteral("cs");
    case OSService::Language::sk:
        return QStringLiteral("sk");
    case OSService::Language::en:
        return QStringLiteral("en");
    }
    return {};
}

std::optional<OSService::Language> languageFromRawValue(const QString &raw) {
    // Linear reverse lookup: "cs" gives cz, while "cz" or "CS" give nullopt.
    for (const OSService::Language language : OSService::allLanguages()) {
        if (rawValue(language) == raw)
            return language;
    }
    return std::nullopt;
}

QString languageSuffix(OSService::Language language) {
    switch (language) {
    case OSService::Language::cz:
        return QStringLiteral("_cs_ces_cze_ces");
    case OSService::Language::sk:
        return QStringLiteral("_sk_slk_slo_slk");
    case OSService::Language::en:
        return QStringLiteral("_en_eng_eng_eng_ang");
    }
    return {};
}

QString errorDescription(OSService::OSError error) {
    return platform::genericErrorDescription(QStringLiteral("Tavio_tvOS.OSService.OSError"), int(error));
}

// m_self holds this service's address; closures keep only weak copies, so they see it expire once
// the service is destroyed.
OSService::OSService() : m_self(std::make_shared<OSService *>(this)) {}

OSService::~OSService() = default;

platform::Publisher<OSLoginResult> OSService::login(const QString &name, const QString &pass) {
    return send<OSLoginResult>(m_apiClient, OSRequest::login(name, pass));
}

platform::Publisher<OSDownload> OSService::getDownload(const QString &id, const QString &name,
                                                       const QString &osTokenHash) {
    return send<OSDownload>(m_apiClient, OSRequest::download(id, name, osTokenHash));
}

std::optional<QString> OSService::searchId(const QString &imdbid) {
    // Splitting on 't' and dropping empty pieces: "tt0111161" gives ["0111161"], "tt01t2" gives
    // "2", input with no t returns itself, and "tt" or "" gives nothing.
    const QStringList pieces = imdbid.split(u't', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    return pieces.constLast();
}

QList<OSData> OSService::orderedByRating(QList<OSData> data) {
    const auto rating = [](const OSData &d) -> std::optional<double> {
        return d.attributes ? d.attributes->ratings : std::nullopt;
    };
    // Rated entries first, best first; equal ratings, and the unrated ones, keep the answer's order.
    std::stable_sort(data.begin(), data.end(), [&rating](const OSData &a, const OSData &b) {
        const std::optional<double> ra = rating(a);
        const std::optional<double> rb = rating(b);
        if (ra && rb)
            return *ra > *rb;
        return ra.has_value() && !rb.has_value();
    });
    return data;
}

std::optional<OSData> OSService::choice(const QList<OSData> &ordered, Language language) {
    for (const OSData &entry : ordered) {
        // Only the answer's code is lowered, so "CS" matches cz; rawValue's codes are already
        // lowercase.
        if (entry.attributes && entry.attributes->language &&
            entry.attributes->language->toLower() == rawValue(language))
            return entry;
    }
    return std::nullopt;
}

platform::Publisher<QList<OSDownload>> OSService::find(const QString &imdbid, const QStringList &lang,
                                                       const QString &osTokenHash) {
    // The id is checked before any request, so a bad IMDb id fails with no network traffic.
    const std::optional<QString> id = searchId(imdbid);
    if (!id)
        return platform::Fail<QList<OSDownload>>(OSError::noImdbID);
    // The closures capture a weak handle and their own copy of the client, not this.
    const std::weak_ptr<OSService *> weak = m_self;
    const platform::HttpProvider<OSRequest> client = m_apiClient;
    return send<OSFindResult>(m_apiClient, OSRequest::findWith(*id, lang, osTokenHash))
        .flatMap([weak, client, imdbid, osTokenHash](const OSFindResult &found) {
            // Sorted once and copied into every language branch.
            const QList<OSData> ordered = orderedByRating(found.data);
            QList<platform::Publisher<OSDownload>> branches;
            for (const Language language : allLanguages()) {
                // Deferred: a branch picks its entry and starts its download only when subscribed.
                branches.append(platform::Deferred([weak, client, imdbid, osTokenHash, ordered, language] {
                    const std::optional<OSData> entry = choice(ordered, language);
                    // choice returns only entries whose attributes are present, so this
                    // dereference holds.
                    const std::optional<QList<File>> files = entry ? entry->attributes->files : std::nullopt;
                    // Only the first file is ever downloaded; a missing file list, an empty one, a
                    // first file without id or name, or a destroyed service gives emptyData.
                    if (!files || files->isEmpty() || !files->first().id || !files->first().fileName || weak.expired())
                        return platform::Fail<OSDownload>(OSError::emptyData);
                    const File &file = files->first();
                    return send<OSDownload>(client,
                                            OSRequest::download(QString::number(*file.id), *file.fileName, osTokenHash))
                        .map([imdbid, language](OSDownload download) {
                            // With fname "Movie.srt" the Czech name is "Movie.srt_cs_ces_cze_ces";
                            // without a file name the IMDb id stands in, e.g.
                            // "tt0111161_sk_slk_slo_slk".
                            download.langName = download.fname.value_or(imdbid) + languageSuffix(language);
                            return download;
                        });
                }));
            }
            // Guards the fixed indices 0 to 2 below; allLanguages yields three, so this holds
            // unless that list shrinks.
            if (branches.size() < 3)
                return platform::Fail<QList<OSDownload>>(OSError::lessLanguagesThanExpeced);
            // combineLatest emits once every branch has emitted, and first() keeps only that first
            // triple, giving one list in cz, sk, en order.
            return platform::combineLatest(branches.at(0), branches.at(1), branches.at(2))
                .map([](const std::tuple<OSDownload, OSDownload, OSDownload> &all) {
                    return QList<OSDownload>{std::get<0>(all), std::get<1>(all), std::get<2>(all)};
                })
                .first();
        });
}

} // namespace tavio
