/*
 * Fakes the Fanart v3 API on a FakeService. The constructor registers one GET route per known
 * identifier, each returning a reply built once from a compiled-in fixture whose "{{base}}"
 * placeholders are replaced with this service's address. The API routes share a State with this
 * object through a shared_ptr, so requireApiKey switches the key check for routes already
 * installed, even after the FakeFanart is destroyed. The picture routes are registered directly
 * and skip the key check.
 */
#include "tests/fakes/FakeFanart.h"

#include <QFile>
#include <QMutex>

namespace fakes {

// Shared by every API route closure; the mutex guards requiredKey, which is empty while no key is
// required.
struct FakeFanart::State {
    QMutex mutex;
    QString requiredKey;
};

namespace {

Reply json(const QByteArray &body, int status = 200) {
    return Reply::withBody(body, "application/json", status);
}

// Returns the first "api_key" query value; with none the result is empty, which fails any
// non-empty required key.
QString apiKeyOf(const RecordedRequest &request) {
    for (const auto &[key, value] : request.queryItems()) {
        if (key == QLatin1String("api_key"))
            return value;
    }
    return {};
}

} // namespace

FakeFanart::FakeFanart(FakeService &service) : m_service(service), m_state(std::make_shared<State>()) {
    const QByteArray base = service.baseUrl().toEncoded();
    const std::shared_ptr<State> state = m_state;
    // Every API answer goes through the key check first, as the real host does.
    const auto api = [&service, state](const QByteArray &path, Reply reply) {
        // The reply is captured by value, and the required key is copied under the lock, so each
        // request sees the latest requireApiKey call without holding the mutex while answering.
        service.route("GET", path, [state, reply](const RecordedRequest &request) {
            QString required;
            {
                QMutexLocker lock(&state->mutex);
                required = state->requiredKey;
            }
            if (!required.isEmpty() && apiKeyOf(request) != required)
                return json(kUnauthorizedBody, 401);
            return reply;
        });
    };
    // Each fixture is read and rewritten once, here in the constructor, not on every request.
    const auto answer = [&base](const char *name) {
        return json(fixture(QLatin1String(name)).replace("{{base}}", base));
    };

    api(QByteArray("/v3/movies/") + kMovieTmdb, answer("movie.json"));
    api(QByteArray("/v3/movies/") + kMovieImdb, answer("movie.json"));
    api("/v3/movies/latest", answer("latest_movies.json"));
    api(QByteArray("/v3/tv/") + kShow, answer("tv.json"));
    api("/v3/tv/latest", answer("latest_tv.json"));
    api(QByteArray("/v3/music/") + kArtist, answer("artist.json"));
    api(QByteArray("/v3/music/labels/") + kLabel, answer("label.json"));
    api(QByteArray("/v3/music/albums/") + kAlbum, answer("album.json"));
    api("/v3/music/latest", answer("latest_music.json"));

    const Reply notFound = json(kNotFoundBody, 404);
    const Reply notJson = Reply::withBody(kNotJsonBody, "text/html");
    for (const QByteArray prefix : {"/v3/movies/", "/v3/tv/"}) {
        api(prefix + kUnknownNumber, notFound);
        api(prefix + kNotJsonNumber, notJson);
    }
    for (const QByteArray prefix : {"/v3/music/", "/v3/music/labels/", "/v3/music/albums/"}) {
        api(prefix + kUnknownMusic, notFound);
        api(prefix + kNotJsonMusic, notJson);
    }

    service.route("GET", kImage, Reply::withBody(image(), "image/png"));
    service.route("GET", kEmptyImage, Reply::withBody({}, "image/png"));
}

void FakeFanart::requireApiKey(const QString &key) {
    QMutexLocker lock(&m_state->mutex);
    m_state->requiredKey = key;
}

QByteArray FakeFanart::fixture(const QString &name) {
    QFile file(QStringLiteral(":/fakes/fanart/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fake Fanart: no fixture %s", qPrintable(name));
    return file.readAll();
}

QByteArray FakeFanart::image() {
    return fixture(QStringLiteral("image.png"));
}

void setupFanartService(FakeService &service, const SampleOptions &) {
    FakeFanart fanart(service);
}

} // namespace fakes
