/*
 * Reads and writes the stream summary as JSON. Each of the three nested part types and the outer
 * summary has a fromJson that reads every key as optional, so a missing key leaves that field
 * empty. Each also has a toJson that writes the same keys in the same order inside one object. The
 * outer fromJson reads each part with the same optional lookup, typed by the nested class, so the
 * parts are present or absent independently of each other.
 */
#include "MirelKit/VxStreamInfo.h"

using namespace Qt::StringLiterals;

namespace MirelKit {

// The three keys are read independently, so a summary lacking "channels" still keeps its language
// and codec.
VxStreamInfo::StreamAudio VxStreamInfo::StreamAudio::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    StreamAudio a;
    a.m_language = o.optional<QString>("language"_L1);
    a.m_codec = o.optional<QString>("codec"_L1);
    a.m_channels = o.optional<qint64>("channels"_L1);
    return a;
}

// Keys are written in the order fromJson reads them, so a written summary reads back to the same
// fields; how an empty optional is written is left to JsonWriter::field.
void VxStreamInfo::StreamAudio::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("language"_L1, m_language);
    w.field("codec"_L1, m_codec);
    w.field("channels"_L1, m_channels);
    w.endObject();
}

VxStreamInfo::StreamVideo VxStreamInfo::StreamVideo::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    StreamVideo v;
    v.m_width = o.optional<qint64>("width"_L1);
    v.m_height = o.optional<qint64>("height"_L1);
    v.m_codec = o.optional<QString>("codec"_L1);
    v.m_aspect = o.optional<double>("aspect"_L1);
    v.m_duration = o.optional<double>("duration"_L1);
    return v;
}

void VxStreamInfo::StreamVideo::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("width"_L1, m_width);
    w.field("height"_L1, m_height);
    w.field("codec"_L1, m_codec);
    w.field("aspect"_L1, m_aspect);
    w.field("duration"_L1, m_duration);
    w.endObject();
}

// Only "language" is read, so any other key of the subtitles object is dropped and toJson writes
// back just that one key.
VxStreamInfo::StreamSubtitles VxStreamInfo::StreamSubtitles::fromJson(const platform::JsonValue &value) {
    StreamSubtitles s;
    s.m_language = value.toObject().optional<QString>("language"_L1);
    return s;
}

void VxStreamInfo::StreamSubtitles::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("language"_L1, m_language);
    w.endObject();
}

// A summary with only "video" keeps m_audio and m_subtitles empty; callers must check each part
// before using it.
VxStreamInfo VxStreamInfo::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    VxStreamInfo info;
    info.m_audio = o.optional<StreamAudio>("audio"_L1);
    info.m_video = o.optional<StreamVideo>("video"_L1);
    info.m_subtitles = o.optional<StreamSubtitles>("subtitles"_L1);
    return info;
}

void VxStreamInfo::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("audio"_L1, m_audio);
    w.field("video"_L1, m_video);
    w.field("subtitles"_L1, m_subtitles);
    w.endObject();
}

} // namespace MirelKit
