/*
 * Gives each movie record its JSON entry points by handing all the work to coding::Access, which
 * reaches the record's private fields() through the friend declaration in the header.
 */
#include "fanart_client/FanArtMovie.h"

namespace FanArtKit {

// Decoding and encoding both run off the record's own fields() tuple and codingKeys table, so a
// field added there needs no change in these bodies.
Hdmovieclearart Hdmovieclearart::fromJson(const platform::JsonValue &value) {
    return coding::Access::decode<Hdmovieclearart>(value);
}

void Hdmovieclearart::toJson(platform::JsonWriter &w) const {
    coding::Access::encode(w, *this);
}

Moviedisc Moviedisc::fromJson(const platform::JsonValue &value) {
    return coding::Access::decode<Moviedisc>(value);
}

void Moviedisc::toJson(platform::JsonWriter &w) const {
    coding::Access::encode(w, *this);
}

FanArtMovie FanArtMovie::fromJson(const platform::JsonValue &value) {
    return coding::Access::decode<FanArtMovie>(value);
}

void FanArtMovie::toJson(platform::JsonWriter &w) const {
    coding::Access::encode(w, *this);
}

FanArtLatestMovie FanArtLatestMovie::fromJson(const platform::JsonValue &value) {
    return coding::Access::decode<FanArtLatestMovie>(value);
}

void FanArtLatestMovie::toJson(platform::JsonWriter &w) const {
    coding::Access::encode(w, *this);
}

} // namespace FanArtKit
