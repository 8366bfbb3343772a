#pragma once

#include "MirelKit/Resolution.h"
#include "platform/Json.h"

#include <QList>
#include <QString>

#include <optional>

namespace MirelKit {

// One video track of a stream.
class VideoInfo {
public:
    const std::optional<QString> &id() const { return m_id; }
    std::optional<qint64> width() const { return m_width; }
    std::optional<qint64> height() const { return m_height; }
    std::optional<double> aspect() const { return m_aspect; }
    std::optional<double> duration() const { return m_duration; }
    const std::optional<QString> &codec() const { return m_codec; }
    std::optional<bool> hdr() const { return m_hdr; }
    std::optional<bool> the3D() const { return m_the3D; }

    // The box plays widths below 2560 (or an unknown size), and no HDR.
    bool isVideoPlayableAtATV4() const;
    // Decided by the width alone; unknown without both dimensions.
    Resolution getResolution() const;
    // "FullHD", "SD 720x576", "320x240", "" without both dimensions.
    QString getResolutionString() const;

    static VideoInfo fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    std::optional<QString> m_id;
    std::optional<qint64> m_width;
    std::optional<qint64> m_height;
    std::optional<double> m_aspect;
    std::optional<double> m_duration;
    std::optional<QString> m_codec;
    std::optional<bool> m_hdr;
    std::optional<bool> m_the3D;
};

// One audio track of a stream.
class AudioInfo {
public:
    const std::optional<QString> &id() const { return m_id; }
    const std::optional<QString> &language() const { return m_language; }
    const std::optional<QString> &codec() const { return m_codec; }
    std::optional<qint64> channels() const { return m_channels; }
    // The language, or "NA" when the track has none.
    QString getLang() const;

    static AudioInfo fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    std::optional<QString> m_id;
    std::optional<QString> m_language;
    std::optional<QString> m_codec;
    std::optional<qint64> m_channels;
};

// One subtitle track of a stream.
class SubtitleInfo {
public:
    const std::optional<QString> &id() const { return m_id; }
    const std::optional<QString> &language() const { return m_language; }
    std::optional<bool> forced() const { return m_forced; }
    QString getLang() const;

    static SubtitleInfo fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    std::optional<QString> m_id;
    std::optional<QString> m_language;
    std::optional<bool> m_forced;
};

// One stream of a title: one file at the file host, whose `ident` the player asks a link for.
// Streams are equal when their ids are (two absent ids count as equal).
class VxVideoStream {
public:
    const std::optional<QString> &id() const { return m_id; }
    const std::optional<QString> &provider() const { return m_provider; }
    const std::optional<QString> &ident() const { return m_ident; }
    std::optional<double> duration() const { return m_duration; }
    std::optional<qint64> size() const { return m_size; }
    std::optional<bool> validated() const { return m_validated; }
    const std::optional<QList<AudioInfo>> &audio() const { return m_audio; }
    const std::optional<QList<VideoInfo>> &video() const { return m_video; }
    const std::optional<QList<SubtitleInfo>> &subtitles() const { return m_subtitles; }

    // The stream picker's row: "1.4 GiB, FullHD, jaz: cs/en, tit: cs, 2.1 Mbps HEVC".
    QString getStreamInfo(bool isSelected) const;
    // Mbit/s from the size and the first video track's duration; none without both, and none when
    // the duration is not positive (the result would not be a number).
    std::optional<double> getBitrate() const;
    // The first track of each language, in order (two tracks without a language are one language).
    static QList<AudioInfo> removeDuplicateElements(const QList<AudioInfo> &tracks);
    static QList<SubtitleInfo> removeDuplicateElements(const QList<SubtitleInfo> &tracks);

    bool operator==(const VxVideoStream &other) const { return m_id == other.m_id; }

    static VxVideoStream fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    std::optional<QString> m_id;
    std::optional<QString> m_provider;
    std::optional<QString> m_ident;
    std::optional<double> m_duration;
    std::optional<qint64> m_size;
    std::optional<bool> m_validated;
    std::optional<QList<AudioInfo>> m_audio;
    std::optional<QList<VideoInfo>> m_video;
    std::optional<QList<SubtitleInfo>> m_subtitles;
};

size_t qHash(const VxVideoStream &stream, size_t seed = 0);

} // namespace MirelKit
