#pragma once

#include "fanart_client/Music.h"

#include "platform/Json.h"

#include <memory>

namespace FanArtKit {

// Builds the music objects from the service's JSON. It never fails: a member it cannot use (a value
// of another JSON type, a number where the service sends digits as text, an empty list, a list with
// a non-object element) leaves its field absent and the other members are read all the same.
// Internal to the library; the client hands it the JSON objects of the music answers.
class FanartParser {
public:
    std::shared_ptr<const MusicArtistArt> parseMusicArtist(const platform::JsonObject &json) const;
    std::shared_ptr<const MusicLabelArt> parseMusicLabel(const platform::JsonObject &json) const;
    std::shared_ptr<const MusicAlbumArt> parseMusicAlbum(const platform::JsonObject &json) const;

    // One album per member whose value is an object, its name the album's identifier, in the order
    // of the document; a name that repeats keeps its last value, as a lookup by that name would.
    AlbumArts parseAlbums(const platform::JsonObject &albums) const;
    // Covers and CD images; the identifier is left to parseAlbums().
    std::shared_ptr<AlbumArt> parseAlbum(const platform::JsonObject &json) const;

    // One image per element that is an object, in array order.
    FanartBasicImages parseImages(const platform::JsonArray &array) const;
    FanartCDImages parseCDImages(const platform::JsonArray &array) const;
    std::shared_ptr<const FanartCDImage> parseCDImage(const platform::JsonObject &json) const;
    FanartColorImages parseColorImages(const platform::JsonArray &array) const;
    // "id" and "likes" as whole numbers written as text, "url" as an address.
    void fillImage(FanartBasicImage &image, const platform::JsonObject &json) const;
};

} // namespace FanArtKit
