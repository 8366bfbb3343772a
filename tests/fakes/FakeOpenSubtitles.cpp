/*
 * Implements FakeOpenSubtitles. The constructor installs three routes on the FakeService, and each
 * is wrapped so that a scripted reply is checked first, then the API key, then (for search and
 * download) a login token, before the endpoint builds its own answer. Every route captures a
 * shared pointer to State, so the routes and the public methods read and change the same accounts,
 * tokens, subtitles and scripts under one mutex. The routes keep working after the
 * FakeOpenSubtitles object is destroyed. Each subtitle with a file name also gets a plain route
 * that serves its text. entry() and searchPage() build answer JSON without touching any state.
 */
#include "tests/fakes/FakeOpenSubtitles.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QUuid>

namespace fakes {

// Shared by the object and every route lambda; each member is read or written only while mutex is
// held.
struct FakeOpenSubtitles::State {
    // Mutable so that the const tokens() can lock it.
    mutable QMutex mutex;
    QUrl base;
    QHash<QString, QString> accounts; // user name -> password
    // Every successful login appends a new token and none is ever removed, so earlier tokens stay
    // valid alongside later ones.
    QStringList tokens;
    QList<Subtitle> subtitles;
    // Keyed by the endpoint path constant. A scripted reply replaces the whole endpoint, key and
    // token checks included.
    QHash<QByteArray, Reply> scripts;
};

namespace {

// Serialises compactly and sends the same status both in the HTTP status line and, through
// refusal(), inside the body.
Reply json(const QJsonObject &object, int status = 200) {
    return Reply::withBody(QJsonDocument(object).toJson(QJsonDocument::Compact), "application/json", status);
}

// Error body in the service's shape, e.g. refusal(401, "Unauthorized") sends
// {"message":"Unauthorized","status":401} with HTTP status 401.
Reply refusal(int status, const QString &message) {
    return json({{QStringLiteral("message"), message}, {QStringLiteral("status"), status}}, status);
}

// A body that is not a JSON object yields an empty object, so every field lookup then gives an
// empty value and the endpoint refuses.
QJsonObject bodyOf(const RecordedRequest &request) {
    return QJsonDocument::fromJson(request.body).object();
}

// First match wins. An absent key gives an empty string, and so does a key with no '=', since
// queryItems() gives it an empty value.
QString queryValue(const RecordedRequest &request, const QString &key) {
    for (const auto &[name, value] : request.queryItems()) {
        if (name == key)
            return value;
    }
    return {};
}

} // namespace

// Everything here is set up through install(). The routes must exist before the first request, so
// a test can use the object as soon as it is constructed.
FakeOpenSubtitles::FakeOpenSubtitles(FakeService &service) : m_service(service), m_state(std::make_shared<State>()) {
    m_state->base = service.baseUrl();
    // A copy of the shared pointer, not `this`, is what the lambdas capture. Routes outlive the
    // object, e.g. in setupOpenSubtitlesService.
    const auto state = m_state;

    // Each endpoint answers its script when one is set; then the key and token checks, then the real answer.
    const auto install = [&service, state](const QByteArray &method, const QByteArray &path, bool needsToken,
                                           std::function<Reply(const RecordedRequest &)> real) {
        // The checks run under the lock, but real() runs after the lock is released, because each
        // endpoint takes the mutex again itself and QMutex is not recursive.
        service.route(method, path, [state, path, needsToken, real](const RecordedRequest &request) {
            {
                QMutexLocker lock(&state->mutex);
                // Checked before the API key, so a scripted reply reaches even a request without
                // the key.
                if (const auto it = state->scripts.constFind(path); it != state->scripts.cend())
                    return *it;
                if (request.header("Api-Key") != kApiKey)
                    return refusal(403, QStringLiteral("You cannot consume this service"));
                // The whole Authorization value must equal one stored token.
                if (needsToken && !state->tokens.contains(QString::fromUtf8(request.header("Authorization"))))
                    return refusal(401, QStringLiteral("Unauthorized"));
            }
            return real(request);
        });
    };

    // A wrong password and an unknown user name get the same 401.
    install("POST", kLogin, false, [state](const RecordedRequest &request) {
        const QJsonObject body = bodyOf(request);
        const QString name = body.value(QStringLiteral("username")).toString();
        QMutexLocker lock(&state->mutex);
        if (!state->accounts.contains(name) ||
            state->accounts.value(name) != body.value(QStringLiteral("password")).toString())
            return refusal(401, QStringLiteral("Error, invalid username/password"));
        // Id128 gives 32 hex digits with no braces or hyphens.
        const QString token = QUuid::createUuid().toString(QUuid::Id128);
        state->tokens.append(token);
        return json({{QStringLiteral("user"), QJsonObject{{QStringLiteral("allowed_downloads"), 20},
                                                          {QStringLiteral("level"), QStringLiteral("Sub leecher")},
                                                          {QStringLiteral("user_id"), 66},
                                                          {QStringLiteral("ext_installed"), false},
                                                          {QStringLiteral("vip"), false}}},
                     {QStringLiteral("base_url"), state->base.authority()},
                     {QStringLiteral("token"), token},
                     {QStringLiteral("status"), 200}});
    });

    // Search has a single page: total_pages and page are always 1, whatever the number of matches.
    install("GET", kSearch, true, [state](const RecordedRequest &request) {
        const QString imdbid = queryValue(request, QStringLiteral("imdb_id"));
        // An absent or empty languages parameter leaves the list empty, and an empty list lets
        // every language through.
        const QStringList languages = queryValue(request, QStringLiteral("languages")).split(u',', Qt::SkipEmptyParts);
        QJsonArray data;
        QMutexLocker lock(&state->mutex);
        for (const Subtitle &subtitle : std::as_const(state->subtitles)) {
            // The imdb_id must match the stored digits exactly, and the stored language is
            // lowercased before the comparison. The index passed to entry() is the entry's
            // position in this answer, so the first match gets download_count 1000.
            if (subtitle.imdbid == imdbid && (languages.isEmpty() || languages.contains(subtitle.language.toLower())))
                data.append(entry(subtitle, int(data.size())));
        }
        return json({{QStringLiteral("total_pages"), 1},
                     {QStringLiteral("total_count"), data.size()},
                     {QStringLiteral("per_page"), 60},
                     {QStringLiteral("page"), 1},
                     {QStringLiteral("data"), data}});
    });

    // Answers with a link to the file route that addSubtitle() installed. It does not count quota:
    // requests and remaining are fixed values.
    install("POST", kDownload, true, [state](const RecordedRequest &request) {
        const QJsonObject body = bodyOf(request);
        // file_id is read as a JSON string and compared with the decimal form of each fileId. For
        // example "7001" matches the subtitle whose fileId is 7001.
        const QString id = body.value(QStringLiteral("file_id")).toString();
        QMutexLocker lock(&state->mutex);
        for (const Subtitle &subtitle : std::as_const(state->subtitles)) {
            // Subtitles without a file name have no file route, so they can never be downloaded
            // and fall through to the 404.
            if (QString::number(subtitle.fileId) != id || subtitle.fileName.isEmpty())
                continue;
            // Starts from the base URL so that the link points back at this same fake service.
            QUrl link = state->base;
            link.setPath(QStringLiteral("/files/%1/%2").arg(id, subtitle.fileName));
            return json({{QStringLiteral("link"), link.toString()},
                         {QStringLiteral("file_name"), subtitle.fileName},
                         {QStringLiteral("requests"), 1},
                         {QStringLiteral("remaining"), 19},
                         {QStringLiteral("message"), QStringLiteral("Your quota will be renewed in 23 hours")},
                         {QStringLiteral("reset_time"), QStringLiteral("23 hours and 59 minutes")}});
        }
        // Reached when no subtitle with a file name has that id.
        return refusal(404, QStringLiteral("Invalid file_id"));
    });
}

// Adding an existing user name again replaces that user's password.
void FakeOpenSubtitles::addAccount(const QString &username, const QString &password) {
    QMutexLocker lock(&m_state->mutex);
    m_state->accounts.insert(username, password);
}

// The subtitle becomes visible to search at once. Adding the same fileId twice keeps both entries,
// and the later file route replaces the earlier one.
void FakeOpenSubtitles::addSubtitle(const Subtitle &subtitle) {
    QMutexLocker lock(&m_state->mutex);
    m_state->subtitles.append(subtitle);
    // The route path percent-encodes the file name, e.g. "a b.srt" with fileId 9 becomes
    // "/files/9/a%20b.srt".
    if (!subtitle.fileName.isEmpty()) {
        const QByteArray path =
            "/files/" + QByteArray::number(subtitle.fileId) + '/' + QUrl::toPercentEncoding(subtitle.fileName);
        m_service.route("GET", path, Reply::withBody(subtitle.text, "application/x-subrip"));
    }
}

// A copy, taken under the lock.
QStringList FakeOpenSubtitles::tokens() const {
    QMutexLocker lock(&m_state->mutex);
    return m_state->tokens;
}

// Replaces any earlier script for the same path.
void FakeOpenSubtitles::script(const QByteArray &path, const Reply &reply) {
    QMutexLocker lock(&m_state->mutex);
    m_state->scripts.insert(path, reply);
}

void FakeOpenSubtitles::clearScripts() {
    QMutexLocker lock(&m_state->mutex);
    m_state->scripts.clear();
}

// Static and stateless. Apart from the subtitle's language, ratings, ids and files, the fields are
// fixed values.
QJsonObject FakeOpenSubtitles::entry(const Subtitle &subtitle, int index) {
    QJsonArray files;
    if (!subtitle.fileName.isEmpty())
        files.append(QJsonObject{{QStringLiteral("file_id"), subtitle.fileId},
                                 {QStringLiteral("cd_number"), 1},
                                 {QStringLiteral("file_name"), subtitle.fileName}});
    // The subtitle id is the fileId offset by 5000000, e.g. fileId 7001 gives "5007001".
    // download_count falls by one per index, and from_trusted alternates: index 0 gives 1000 and
    // true, index 1 gives 999 and false.
    const QString id = QString::number(5000000 + subtitle.fileId);
    return {{QStringLiteral("id"), id},
            {QStringLiteral("type"), QStringLiteral("subtitle")},
            {QStringLiteral("attributes"),
             QJsonObject{
                 {QStringLiteral("subtitle_id"), id},
                 {QStringLiteral("language"), subtitle.language},
                 {QStringLiteral("download_count"), 1000 - index},
                 {QStringLiteral("new_download_count"), 12},
                 {QStringLiteral("hearing_impaired"), false},
                 {QStringLiteral("hd"), true},
                 {QStringLiteral("fps"), 23.976},
                 {QStringLiteral("votes"), 4},
                 {QStringLiteral("ratings"), subtitle.ratings},
                 {QStringLiteral("from_trusted"), index % 2 == 0},
                 {QStringLiteral("foreign_parts_only"), false},
                 {QStringLiteral("upload_date"), QStringLiteral("2021-03-14T10:11:12Z")},
                 {QStringLiteral("ai_translated"), false},
                 {QStringLiteral("machine_translated"), false},
                 {QStringLiteral("release"), QStringLiteral("Movie.1994.1080p.BluRay.x264")},
                 {QStringLiteral("comments"), QStringLiteral("Synced to the BluRay release")},
                 {QStringLiteral("legacy_subtitle_id"), 3000000 + index},
                 {QStringLiteral("uploader"), QJsonObject{{QStringLiteral("uploader_id"), 47},
                                                          {QStringLiteral("name"), QStringLiteral("pepa")},
                                                          {QStringLiteral("rank"), QStringLiteral("trusted")}}},
                 {QStringLiteral("feature_details"),
                  QJsonObject{{QStringLiteral("feature_id"), 626618},
                              {QStringLiteral("feature_type"), QStringLiteral("Movie")},
                              {QStringLiteral("year"), 1994},
                              {QStringLiteral("title"), QStringLiteral("The Shawshank Redemption")},
                              {QStringLiteral("movie_name"), QStringLiteral("1994 - The Shawshank Redemption")},
                              {QStringLiteral("imdb_id"), subtitle.imdbid.toLongLong()},
                              {QStringLiteral("tmdb_id"), 278}}},
                 {QStringLiteral("url"), QStringLiteral("https://subtitles.example/cs/subtitles/") + id},
                 {QStringLiteral("related_links"),
                  QJsonArray{QJsonObject{{QStringLiteral("label"), QStringLiteral("All subtitles")},
                                         {QStringLiteral("url"), QStringLiteral("https://subtitles.example/")},
                                         {QStringLiteral("img_url"), QStringLiteral("https://img.example/a.jpg")}}}},
                 {QStringLiteral("files"), files}}}};
}

// Pure bytes for scripting a reply; nothing is added to any State.
QByteArray FakeOpenSubtitles::searchPage(int count, const QString &imdbid) {
    static const QStringList languages{QStringLiteral("cs"), QStringLiteral("sk"), QStringLiteral("en")};
    QJsonArray data;
    for (int i = 0; i < count; ++i) {
        // Values cycle with i. For example i = 4 gives language "sk", ratings 5.0 + 4 × 0.5 = 7.0,
        // fileId 8000004 and name "Movie.1994.sk.4.srt". At i = 12 the ratings wrap back to 6.0,
        // with language "cs".
        const Subtitle subtitle{imdbid,
                                languages.at(i % 3),
                                5.0 + (i % 10) * 0.5,
                                8000000 + i,
                                QStringLiteral("Movie.1994.%1.%2.srt").arg(languages.at(i % 3)).arg(i),
                                {}};
        // The loop index doubles as the entry index, so download counts fall from 1000 down.
        data.append(entry(subtitle, i));
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("total_pages"), 1},
                                     {QStringLiteral("total_count"), count},
                                     {QStringLiteral("per_page"), 60},
                                     {QStringLiteral("page"), 1},
                                     {QStringLiteral("data"), data}})
        .toJson(QJsonDocument::Compact);
}

// The options are not used here.
void setupOpenSubtitlesService(FakeService &service, const SampleOptions &) {
    // A local object is enough: its routes hold the shared State and stay installed after it goes
    // out of scope.
    FakeOpenSubtitles os(service);
    os.addAccount(QStringLiteral("demo"), QStringLiteral("demo"));
    // File ids are handed out in loop order, one id per language within each imdb id. For example
    // 0111161 gets cs 7001, sk 7002 and en 7003, and 0068646 gets 7004 to 7006; the files are
    // named like "tt0111161.cs.srt".
    qint64 fileId = 7001;
    for (const QString &imdbid : {QStringLiteral("0111161"), QStringLiteral("0068646")}) {
        for (const QString &language : {QStringLiteral("cs"), QStringLiteral("sk"), QStringLiteral("en")}) {
            const QString name = QStringLiteral("tt%1.%2.srt").arg(imdbid, language);
            os.addSubtitle({imdbid, language, 8.5, fileId++, name,
                            "1\n00:00:01,000 --> 00:00:04,000\nSample subtitle (" + language.toUtf8() + ")\n"});
        }
    }
}

} // namespace fakes
