/*
 * Declares the stream summary as three optional parts (audio, video and subtitles), each a small
 * read-only value class. Every field of every part is optional and is set only by its fromJson.
 * Getters hand out the optionals as they were read, so every value needs a presence check before
 * use, and toJson writes the same keys back.
 */
#pragma once

#include "platform/Json.h"

#include <QString>

#include <optional>

namespace MirelKit {

// A short technical summary of a title's streams ("stream_info"); carried, not read by the kit.
class VxStreamInfo {
public:
    // One audio part: language, codec and channel count, any of which may be absent on its own.
    class StreamAudio {
    public:
        const std::optional<QString> &language() const { return m_language; }
        const std::optional<QString> &codec() const { return m_codec; }
        std::optional<qint64> channels() const { return m_channels; }
        static StreamAudio fromJson(const platform::JsonValue &value);
        void toJson(platform::JsonWriter &w) const;

    private:
        std::optional<QString> m_language;
        std::optional<QString> m_codec;
        std::optional<qint64> m_channels;
    };

    // Width and height are integers while aspect and duration are doubles, each read on its own,
    // so a width can be present without a height.
    class StreamVideo {
    public:
        std::optional<qint64> width() const { return m_width; }
        std::optional<qint64> height() const { return m_height; }
        const std::optional<QString> &codec() const { return m_codec; }
        std::optional<double> aspect() const { return m_aspect; }
        std::optional<double> duration() const { return m_duration; }
        static StreamVideo fromJson(const platform::JsonValue &value);
        void toJson(platform::JsonWriter &w) const;

    private:
        std::optional<qint64> m_width;
        std::optional<qint64> m_height;
        std::optional<QString> m_codec;
        std::optional<double> m_aspect;
        std::optional<double> m_duration;
    };

    // Holds nothing but an optional language.
    class StreamSubtitles {
    public:
        const std::optional<QString> &language() const { return m_language; }
        static StreamSubtitles fromJson(const platform::JsonValue &value);
        void toJson(platform::JsonWriter &w) const;

    private:
        std::optional<QString> m_language;
    };

    const std::optional<StreamAudio> &audio() const { return m_audio; }
    const std::optional<StreamVideo> &video() const { return m_video; }
    const std::optional<StreamSubtitles> &subtitles() const { return m_subtitles; }

    static VxStreamInfo fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    // Each part is empty when the JSON lacks its key, and there is at most one part of each kind,
    // unlike the track lists of VxVideoStream.
    std::optional<StreamAudio> m_audio;
    std::optional<StreamVideo> m_video;
    std::optional<StreamSubtitles> m_subtitles;
};

} // namespace MirelKit
