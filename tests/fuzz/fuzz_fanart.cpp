// The Fanart answers: movie and TV records, the lists of changed titles, and the music objects the
// parser builds from an answer's JSON object.
#include "tests/fuzz/FuzzTarget.h"

#include "fanart_client/FanArtMovie.h"
#include "fanart_client/FanArtTVShow.h"
#include "fanart_client/FanartParser.h"

using namespace FanArtKit;

TAVIO_FUZZ_TARGET(fanart) {
    const QByteArray body = fuzz::bytes(data, size);
    // Each model is tried on the same bytes independently, so a body that decodes as several
    // models gets a round-trip check for each one.
    if (const auto movie = platform::decodeJson<FanArtMovie>(body))
        fuzz::checkRoundTrip(movie.value());
    if (const auto show = platform::decodeJson<FanArtTVShow>(body))
        fuzz::checkRoundTrip(show.value());
    if (const auto movies = platform::decodeJson<QList<FanArtLatestMovie>>(body))
        fuzz::checkRoundTrip(movies.value());
    if (const auto shows = platform::decodeJson<QList<FanArtLatestTVShow>>(body))
        fuzz::checkRoundTrip(shows.value());

    // The music parser needs a JSON object: a body that fails to parse throws JsonError and ends
    // the input quietly, and a root of any other type is skipped.
    try {
        const platform::JsonDocument document(body);
        if (document.root().type() != platform::JsonType::Object)
            return;
        const platform::JsonObject object = document.root().toObject();
        const FanartParser parser;
        // All three music parsers must produce something for any object, even an empty or
        // unrelated one, so a parser that returns nothing counts as a finding.
        if (!parser.parseMusicArtist(object) || !parser.parseMusicLabel(object) || !parser.parseMusicAlbum(object))
            fuzz::fail("the music parser gave nothing for an object");
    } catch (const platform::JsonError &) {
    }
}
