/*
 * Reads and writes the Trakt user's nested JSON parts: the ids with a slug, and the images with an
 * avatar that holds "full". Each part is hashed by its single field, so equal parts hash alike.
 */
#include "Tavio_tvOS/settings/TraktUser.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace tavio {

TraktUser::IDs TraktUser::IDs::fromJson(const platform::JsonValue &value) {
    return {value.toObject().required<QString>("slug"_L1)};
}

void TraktUser::IDs::toJson(platform::JsonWriter &writer) const {
    writer.beginObject();
    writer.field("slug"_L1, slug);
    writer.endObject();
}

TraktUser::Image TraktUser::Image::fromJson(const platform::JsonValue &value) {
    return {value.toObject().required<QString>("full"_L1)};
}

void TraktUser::Image::toJson(platform::JsonWriter &writer) const {
    writer.beginObject();
    writer.field("full"_L1, full);
    writer.endObject();
}

TraktUser::Images TraktUser::Images::fromJson(const platform::JsonValue &value) {
    // The avatar is parsed through Image::fromJson, so the nested object needs its "full" field.
    return {value.toObject().required<Image>("avatar"_L1)};
}

void TraktUser::Images::toJson(platform::JsonWriter &writer) const {
    writer.beginObject();
    writer.field("avatar"_L1, avatar);
    writer.endObject();
}

size_t qHash(const TraktUser::IDs &ids, size_t seed) {
    return qHash(ids.slug, seed);
}

size_t qHash(const TraktUser::Image &image, size_t seed) {
    return qHash(image.full, seed);
}

// Hashes the avatar through the Image overload above, which hashes its full field with the same
// seed.
size_t qHash(const TraktUser::Images &images, size_t seed) {
    return qHash(images.avatar, seed);
}

} // namespace tavio
