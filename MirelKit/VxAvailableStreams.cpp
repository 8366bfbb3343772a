/*
 * Decodes and encodes a title's stream availability: a required count and an optional language
 * block that holds audio and subtitle lists of one shape. Each list pairs language codes (map)
 * with dated VxItems entries. Audio and subtitles share one decode helper and one encode helper,
 * so their JSON keys stay identical.
 */
#include "MirelKit/VxAvailableStreams.h"

using namespace Qt::StringLiterals;

namespace MirelKit {

namespace {
// VxAudio and VxSubtitles share their shape and keys.
template <class T>
T decodeLanguageList(const platform::JsonValue &value, std::optional<QStringList> T::*map,
                     std::optional<QList<VxItems>> T::*items) {
    const platform::JsonObject o = value.toObject();
    T out;
    // The member pointers let one body fill the private fields of either class; each class takes
    // them inside its own fromJson, where that access is allowed.
    out.*map = o.optional<QStringList>("map"_L1);
    out.*items = o.optional<QList<VxItems>>("items"_L1);
    return out;
}

// Needs no class parameter because it only reads the two fields handed to it.
void encodeLanguageList(platform::JsonWriter &w, const std::optional<QStringList> &map,
                        const std::optional<QList<VxItems>> &items) {
    w.beginObject();
    w.field("map"_L1, map);
    w.field("items"_L1, items);
    w.endObject();
}
} // namespace

VxItems VxItems::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    VxItems i;
    i.m_lang = o.optional<QString>("lang"_L1);
    i.m_date_added = o.optional<QString>("date_added"_L1);
    return i;
}

void VxItems::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("lang"_L1, m_lang);
    w.field("date_added"_L1, m_date_added);
    w.endObject();
}

VxAudio VxAudio::fromJson(const platform::JsonValue &value) {
    return decodeLanguageList(value, &VxAudio::m_map, &VxAudio::m_items);
}

void VxAudio::toJson(platform::JsonWriter &w) const {
    encodeLanguageList(w, m_map, m_items);
}

VxSubtitles VxSubtitles::fromJson(const platform::JsonValue &value) {
    return decodeLanguageList(value, &VxSubtitles::m_map, &VxSubtitles::m_items);
}

void VxSubtitles::toJson(platform::JsonWriter &w) const {
    encodeLanguageList(w, m_map, m_items);
}

VxLanguages VxLanguages::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    VxLanguages l;
    l.m_audio = o.optional<VxAudio>("audio"_L1);
    l.m_subtitles = o.optional<VxSubtitles>("subtitles"_L1);
    return l;
}

void VxLanguages::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("audio"_L1, m_audio);
    w.field("subtitles"_L1, m_subtitles);
    w.endObject();
}

VxAvailableStreams VxAvailableStreams::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    VxAvailableStreams a;
    // count is the only key read with required() here; every other field stays nullopt when its
    // key is missing.
    a.m_count = o.required<qint64>("count"_L1);
    a.m_languages = o.optional<VxLanguages>("languages"_L1);
    return a;
}

void VxAvailableStreams::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    // m_count always holds a value (0 by default), so it is written unconditionally.
    w.field("count"_L1, m_count);
    w.field("languages"_L1, m_languages);
    w.endObject();
}

} // namespace MirelKit
