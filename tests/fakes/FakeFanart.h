#pragma once

#include "tests/fakes/FakeService.h"
#include "tests/fakes/SampleServices.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>

namespace fakes {

// A fake Fanart artwork API (version 3) on a FakeService, under "/v3" as the real host has it. It
// answers from the fixtures in data/fanart/ (compiled in): one movie (under its TMDB and its IMDb
// identifier), one TV show, one music artist, record label and album, and the three latest lists;
// image addresses in them point back at this service ("/fanart/..."), which serves a small PNG
// there. Identifiers the service does not know get 404 with its JSON error text, identifiers
// marked "not JSON" get 200 with an HTML page, and a key check can be turned on (401 with its text).
// Other paths get the FakeService's plain 404. Requests are recorded by the FakeService.
// Thread-safe; the routes keep working after this object is gone.
class FakeFanart {
public:
    static constexpr char kMovieTmdb[] = "4242";
    static constexpr char kMovieImdb[] = "tt0004242";
    static constexpr char kShow[] = "424242";
    static constexpr char kArtist[] = "4a7c1e2b-0000-4000-8000-00000000a001";
    static constexpr char kLabel[] = "4a7c1e2b-0000-4000-8000-00000000c001";
    static constexpr char kAlbum[] = "4a7c1e2b-0000-4000-8000-00000000b001";
    // Not known to the service, for every movie, TV and music endpoint: 404.
    static constexpr char kUnknownNumber[] = "999999";
    static constexpr char kUnknownMusic[] = "ffffffff-ffff-4fff-8fff-ffffffffffff";
    // Answered with 200 and an HTML page, for every movie, TV and music endpoint.
    static constexpr char kNotJsonNumber[] = "777777";
    static constexpr char kNotJsonMusic[] = "77777777-7777-4777-8777-777777777777";
    // Image paths: a PNG, a 200 with an empty body; any other path under /fanart/ is a plain 404.
    static constexpr char kImage[] = "/fanart/movies/4242/movieposter/poster.png";
    static constexpr char kEmptyImage[] = "/fanart/empty.png";

    static constexpr char kNotFoundBody[] = R"({"status":"error","error message":"Not found"})";
    static constexpr char kUnauthorizedBody[] = R"({"status":"error","error message":"Invalid API key"})";
    static constexpr char kNotJsonBody[] = "<html><body><h1>Service temporarily unavailable</h1></body></html>";

    // Installs the routes on `service`.
    explicit FakeFanart(FakeService &service);

    // The value of the app's "fanart" service setting (the API lives under "/v3").
    QUrl baseUrl() const { return m_service.baseUrl(); }

    // From now on a request whose "api_key" is not `key` gets 401 with the error text; an empty key
    // turns the check off (the default), and then any key, the empty one included, passes.
    void requireApiKey(const QString &key);

    // The bytes of a fixture under data/fanart/, image addresses still as the placeholder "{{base}}".
    static QByteArray fixture(const QString &name);
    // The PNG served at the image paths.
    static QByteArray image();

private:
    struct State;
    FakeService &m_service;
    std::shared_ptr<State> m_state;
};

// The sample run's Fanart: the fixtures, any key accepted.
void setupFanartService(FakeService &service, const SampleOptions &options);

} // namespace fakes
