/*
 * Gives each TV-show answer type its JSON reading and writing by handing the whole object to
 * coding::Access, which works from the type's key table and fields(). The three pairs differ only
 * in the type they name.
 */
#include "fanart_client/FanArtTVShow.h"

namespace FanArtKit {

Characterart Characterart::fromJson(const platform::JsonValue &value) {
    return coding::Access::decode<Characterart>(value);
}

void Characterart::toJson(platform::JsonWriter &w) const {
    coding::Access::encode(w, *this);
}

FanArtTVShow FanArtTVShow::fromJson(const platform::JsonValue &value) {
    return coding::Access::decode<FanArtTVShow>(value);
}

void FanArtTVShow::toJson(platform::JsonWriter &w) const {
    coding::Access::encode(w, *this);
}

FanArtLatestTVShow FanArtLatestTVShow::fromJson(const platform::JsonValue &value) {
    return coding::Access::decode<FanArtLatestTVShow>(value);
}

void FanArtLatestTVShow::toJson(platform::JsonWriter &w) const {
    coding::Access::encode(w, *this);
}

} // namespace FanArtKit
