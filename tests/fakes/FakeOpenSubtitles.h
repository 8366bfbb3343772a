#pragma once

#include "tests/fakes/FakeService.h"
#include "tests/fakes/SampleServices.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

namespace fakes {

// A fake OpenSubtitles REST API (version 1) under "/api/v1": "/login/" (POST, JSON credentials),
// "/subtitles" (GET, "imdb_id" and "languages") and "/download/" (POST, JSON "file_id"), answered
// as the real service does. Every endpoint checks the "Api-Key" header; search and download check
// the token of an earlier login in "Authorization". A download answers a link to this service's
// "/files/<file id>/<file name>", which serves the subtitle text. Any endpoint can be scripted.
// Requests are recorded by the FakeService. Thread-safe.
class FakeOpenSubtitles {
public:
    static constexpr char kLogin[] = "/api/v1/login/";
    static constexpr char kSearch[] = "/api/v1/subtitles";
    static constexpr char kDownload[] = "/api/v1/download/";
    static constexpr char kApiKey[] = "Zq8sW2eR4tY6uI8oP0aS2dF4gH6jK8lZ";

    struct Subtitle {
        QString imdbid; // the digits, as searched for
        QString language;
        double ratings = 0;
        qint64 fileId = 0;
        QString fileName; // empty: the entry has no files
        QByteArray text;  // served at the download link
    };

    explicit FakeOpenSubtitles(FakeService &service);

    // The value of the app's "opensubtitles" service setting.
    QUrl baseUrl() const { return m_service.baseUrl(); }

    void addAccount(const QString &username, const QString &password);
    void addSubtitle(const Subtitle &subtitle);
    // Tokens handed out by logins.
    QStringList tokens() const;

    // Every request to `path` gets `reply` until clearScripts().
    void script(const QByteArray &path, const Reply &reply);
    void clearScripts();

    // One search entry as the service sends it.
    static QJsonObject entry(const Subtitle &subtitle, int index);
    // A search answer of `count` entries in cs, sk and en by turns, for `imdbid`.
    static QByteArray searchPage(int count, const QString &imdbid = QStringLiteral("0111161"));

private:
    struct State;
    FakeService &m_service;
    std::shared_ptr<State> m_state;
};

// The sample run's OpenSubtitles: the account "demo" / "demo" and subtitles in the three languages
// for the IMDb ids tt0111161 and tt0068646.
void setupOpenSubtitlesService(FakeService &service, const SampleOptions &options);

} // namespace fakes
