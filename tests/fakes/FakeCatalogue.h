#pragma once

#include "tests/fakes/FakeService.h"
#include "tests/fakes/SampleCatalogue.h"
#include "tests/fakes/SampleServices.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>

namespace fakes {

// A fake catalogue API on a FakeService, under "/api" as the real host has it. It answers from the
// fixture files in data/catalogue/ (compiled in): the filter endpoint "/api/media/filter/<name>"
// (category pages, search, ids, outside-service ids, the seasons and episodes of a parent), the A-Z
// counts, single records, stream lists (both the bare-array and the {"data": [...]} form), the
// "played" mark, one day of a station's programme and the pictures the fixtures name (drawn as
// FakeImages draws them). Category pages are cut from the fixture titles by "type", "limit" and
// "page"; past the fixtures they repeat them under fresh ids, so a page of any size can be asked for
// (CatalogueRecords::repeatPastEnd, on for the fixtures). Unknown paths get 404. Requests are
// recorded by the FakeService. Thread-safe; the routes keep working after this object is gone.
class FakeCatalogue {
public:
    // Titles of the fixture page, in its order.
    static constexpr char kPelisky[] = "5f3a1c9e8b7d6a5f4e3d2c01";     // movie, streams as a bare array
    static constexpr char kKolja[] = "5f3a1c9e8b7d6a5f4e3d2c02";       // movie, streams in the object form
    static constexpr char kArabela[] = "5f3a1c9e8b7d6a5f4e3d2c03";     // TV show with four season records
    static constexpr char kObecnaSkola[] = "5f3a1c9e8b7d6a5f4e3d2c04"; // movie
    static constexpr char kChalupari[] = "5f3a1c9e8b7d6a5f4e3d2c05";   // TV show without season records
    static constexpr char kPopelka[] = "5f3a1c9e8b7d6a5f4e3d2c06";     // movie with an empty stream list
    // Seasons of Arabela, in the page's order; the second record has no season number.
    static constexpr char kArabelaSeason1[] = "5f3a1c9e8b7d6a5f4e3d3a01"; // five episode records
    static constexpr char kArabelaSpecial[] = "5f3a1c9e8b7d6a5f4e3d3a09";
    static constexpr char kArabelaSeason2[] = "5f3a1c9e8b7d6a5f4e3d3a02";
    static constexpr char kArabelaSeason3[] = "5f3a1c9e8b7d6a5f4e3d3a03";
    // Episodes of season 1; the second lacks its show id and the fourth its episode number.
    static constexpr char kArabelaEpisode1[] = "5f3a1c9e8b7d6a5f4e3d4b01"; // two streams
    // The day that has a programme.
    static constexpr char kProgramDay[] = "2024-03-01";
    // Category pages without a "limit" have this many records; listings end after this many.
    static constexpr int kDefaultLimit = 30;
    static constexpr int kListingSize = 240;
    // The fixtures name their pictures as the sample run does, "<host>/artworks.thetvdb.com/<kind>/
    // <file>" (an address the catalogue kit takes as sent), on this host, where nothing listens. The
    // catalogue serves them on its own host instead.
    static constexpr char kFixturePictureHost[] = "http://127.0.0.1:9";

    // Installs the routes on `service`, answering from the fixtures.
    explicit FakeCatalogue(FakeService &service);
    // The same, answering from `records`.
    FakeCatalogue(FakeService &service, CatalogueRecords records);

    // The value of the app's "catalogue" service setting (the API lives under "/api").
    QUrl baseUrl() const { return m_service.baseUrl(); }

    // From now on a request whose "access_token" is not `token` gets 401 with an error body, as the
    // real host answers; an empty token turns the check off (the default).
    void requireAccessToken(const QString &token);
    // Every stream's "ident" becomes `ident` (the sample run points them at its one media file).
    void setStreamIdent(const QString &ident);

    // The bytes of a fixture, by its path under data/catalogue/ ("titles.json", "streams/<id>.json");
    // with `pictures`, its pictures are named on that host.
    static QByteArray fixture(const QString &name, const QUrl &pictures = {});
    // The fixtures as records: the titles, the seasons of Arabela and the episodes of its first season.
    static CatalogueRecords fixtureRecords(const QUrl &pictures = {});

private:
    struct State;
    FakeService &m_service;
    std::shared_ptr<State> m_state;
};

// The sample run's catalogue (see sampleCatalogue()), artwork on the "images" service, every stream
// pointing at the first media file.
void setupCatalogueService(FakeService &service, const SampleOptions &options);

} // namespace fakes
