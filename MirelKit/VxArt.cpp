/*
 * Reads a title's artwork from catalogue JSON, where every image is a plain URL text, and writes
 * it back. The local image() helper wraps a present text in VxSizableImageURL and leaves an absent
 * key as nullopt.
 */
#include "MirelKit/VxArt.h"

using namespace Qt::StringLiterals;

namespace MirelKit {

namespace {
std::optional<VxSizableImageURL> image(const platform::JsonObject &o, QLatin1StringView key) {
    std::optional<QString> text = o.optional<QString>(key);
    return text ? std::optional(VxSizableImageURL(std::move(*text))) : std::nullopt;
}
} // namespace

VxArt VxArt::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    VxArt art;
    art.m_fanart = image(o, "fanart"_L1);
    art.m_poster = image(o, "poster"_L1);
    art.m_thumb = image(o, "thumb"_L1);
    // banner takes the banner URL type, so it cannot go through image(); the same
    // present-or-absent rule applies.
    if (std::optional<QString> banner = o.optional<QString>("banner"_L1))
        art.m_banner = VxBannerSizableImageURL(std::move(*banner));
    art.m_clearart = image(o, "clearart"_L1);
    art.m_clearlogo = image(o, "clearlogo"_L1);
    art.m_landscape = image(o, "landscape"_L1);
    art.m_icon = image(o, "icon"_L1);
    return art;
}

void VxArt::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    // Keys are written in a different order from the one they are read in, which changes only the
    // key order of the output.
    w.field("poster"_L1, m_poster);
    w.field("fanart"_L1, m_fanart);
    w.field("banner"_L1, m_banner);
    w.field("thumb"_L1, m_thumb);
    w.field("clearart"_L1, m_clearart);
    w.field("clearlogo"_L1, m_clearlogo);
    w.field("landscape"_L1, m_landscape);
    w.field("icon"_L1, m_icon);
    w.endObject();
}

} // namespace MirelKit
