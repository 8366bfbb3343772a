/*
 * Models one stream with its video, audio and subtitle track lists, reads and writes them as JSON,
 * and builds the picker row text. getStreamInfo takes the size text from Units, the resolution
 * label from the first video track, the languages through removeDuplicateElements and
 * platform::isolated, and the rate from getBitrate. Each part is added only when its data is
 * present. VideoInfo decides from width and HDR whether the box can play a track. Streams hash and
 * compare by id alone.
 */
#include "MirelKit/VxVideoStream.h"

#include "MirelKit/NumberFormat.h"
#include "MirelKit/Units.h"
#include "platform/TextIsolation.h"

#include <QHash>

#include <cmath>

using namespace Qt::StringLiterals;

namespace MirelKit {

namespace {

// The first track of each language is kept in input order, with each track checked against all
// tracks kept so far. Languages are compared as optionals, so two tracks without a language match
// each other, but an empty string does not match an absent one.
template <class Track> QList<Track> firstOfEachLanguage(const QList<Track> &tracks) {
    QList<Track> taken;
    for (const Track &track : tracks) {
        const bool seen =
            std::any_of(taken.cbegin(), taken.cend(), [&](const Track &t) { return t.language() == track.language(); });
        if (!seen)
            taken.append(track);
    }
    return taken;
}

// Duplicates are removed on the raw optional language, but the label uses getLang, so the tracks
// cs, en, cs and one without a language give cs/en/NA, each part isolated.
template <class Track> QString joinedLanguages(const QList<Track> &tracks) {
    QStringList languages;
    // Each language is the catalogue's: one that could turn the label's direction is isolated.
    for (const Track &track : VxVideoStream::removeDuplicateElements(tracks))
        languages.append(platform::isolated(track.getLang()));
    return languages.join(u'/');
}

} // namespace

// ---- VideoInfo --------------------------------------------------------------------------------------

bool VideoInfo::isVideoPlayableAtATV4() const {
    // An unknown width or height counts as fitting; for example, 3840x2160 fails and 1920x1080
    // fits.
    const bool sizeFits = !m_width || !m_height || *m_width < 2560;
    // Both false and an absent flag pass; only an explicit true blocks the track.
    return sizeFits && m_hdr != true;
}

// The height matters only for being present. Widths are checked from the largest bound down, so
// each exact width (15360, 7680, 3840, 2560, 1920) gets its case before the range below it. For
// example, 1280 is qHDReady, 2000 is qMoreThanFullHD, and anything below 352 is unknown.
Resolution VideoInfo::getResolution() const {
    if (!m_width || !m_height)
        return Resolution::unknown;
    const qint64 w = *m_width;
    if (w > 15360)
        return Resolution::qMoreThan16k;
    if (w == 15360)
        return Resolution::q16k;
    if (w > 7680)
        return Resolution::qMoreThan8k;
    if (w == 7680)
        return Resolution::q8k;
    if (w > 3840)
        return Resolution::qMoreThan4k;
    if (w == 3840)
        return Resolution::q4k;
    if (w > 2560)
        return Resolution::qMoreThanQuadHD;
    if (w == 2560)
        return Resolution::qQuadHD;
    if (w > 1920)
        return Resolution::qMoreThanFullHD;
    if (w == 1920)
        return Resolution::qFullHD;
    if (w >= 1280)
        return Resolution::qHDReady;
    if (w >= 640)
        return Resolution::qSD;
    if (w >= 480)
        return Resolution::q360p;
    if (w >= 352)
        return Resolution::q240p;
    return Resolution::unknown;
}

QString VideoInfo::getResolutionString() const {
    if (!m_width || !m_height)
        return {};
    const QString size = QString::number(*m_width) + u'x' + QString::number(*m_height);
    // HD Ready and SD get fixed text here, while every other known class shows its raw enum text;
    // unknown falls back to the bare size, so 320x240 gives "320x240".
    switch (const Resolution resolution = getResolution()) {
    case Resolution::qHDReady:
        return u"HD Ready"_s;
    case Resolution::qSD:
        return u"SD "_s + size;
    case Resolution::unknown:
        return size;
    default:
        return QString(rawValue(resolution));
    }
}

VideoInfo VideoInfo::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    VideoInfo v;
    v.m_id = o.optional<QString>("_id"_L1);
    v.m_width = o.optional<qint64>("width"_L1);
    v.m_height = o.optional<qint64>("height"_L1);
    v.m_aspect = o.optional<double>("aspect"_L1);
    v.m_duration = o.optional<double>("duration"_L1);
    v.m_codec = o.optional<QString>("codec"_L1);
    v.m_hdr = o.optional<bool>("hdr"_L1);
    v.m_the3D = o.optional<bool>("3d"_L1);
    return v;
}

void VideoInfo::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("_id"_L1, m_id);
    w.field("width"_L1, m_width);
    w.field("height"_L1, m_height);
    w.field("aspect"_L1, m_aspect);
    w.field("duration"_L1, m_duration);
    w.field("codec"_L1, m_codec);
    w.field("hdr"_L1, m_hdr);
    w.field("3d"_L1, m_the3D);
    w.endObject();
}

// ---- AudioInfo, SubtitleInfo ------------------------------------------------------------------------

QString AudioInfo::getLang() const {
    // Only an absent language becomes "NA"; an empty string stays empty.
    return m_language.value_or(u"NA"_s);
}

AudioInfo AudioInfo::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    AudioInfo a;
    a.m_id = o.optional<QString>("_id"_L1);
    a.m_language = o.optional<QString>("language"_L1);
    a.m_codec = o.optional<QString>("codec"_L1);
    a.m_channels = o.optional<qint64>("channels"_L1);
    return a;
}

void AudioInfo::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("_id"_L1, m_id);
    w.field("language"_L1, m_language);
    w.field("codec"_L1, m_codec);
    w.field("channels"_L1, m_channels);
    w.endObject();
}

QString SubtitleInfo::getLang() const {
    return m_language.value_or(u"NA"_s);
}

SubtitleInfo SubtitleInfo::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    SubtitleInfo s;
    s.m_id = o.optional<QString>("_id"_L1);
    s.m_language = o.optional<QString>("language"_L1);
    s.m_forced = o.optional<bool>("forced"_L1);
    return s;
}

void SubtitleInfo::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("_id"_L1, m_id);
    w.field("language"_L1, m_language);
    w.field("forced"_L1, m_forced);
    w.endObject();
}

// ---- VxVideoStream ----------------------------------------------------------------------------------

QList<AudioInfo> VxVideoStream::removeDuplicateElements(const QList<AudioInfo> &tracks) {
    return firstOfEachLanguage(tracks);
}

QList<SubtitleInfo> VxVideoStream::removeDuplicateElements(const QList<SubtitleInfo> &tracks) {
    return firstOfEachLanguage(tracks);
}

// A size and a first video track with a duration are needed; the stream's own m_duration is not
// used.
std::optional<double> VxVideoStream::getBitrate() const {
    if (!m_video || m_video->isEmpty() || !m_video->first().duration() || !m_size)
        return std::nullopt;
    const double duration = *m_video->first().duration();
    // A zero, negative or unknown duration has no bitrate (the division would give inf or nan).
    if (!(duration > 0))
        return std::nullopt;
    // Bytes become MiB through two divisions by 1024.
    const double megabytes = double(*m_size) * (1.0 / 1024) * (1.0 / 1024);
    const double minutes = (duration / 60) * 0.0075;
    // For example, 1 GiB (1024 MiB) over 3600 s gives 60 minutes, a divisor of 60 * 0.0075 = 0.45,
    // and 1024 / 0.45 / 1000 ≈ 2.28.
    const double bitrate = megabytes / minutes / 1000;
    // An infinite result is dropped, as happens when a tiny duration makes the divisor underflow
    // to zero.
    return std::isfinite(bitrate) ? std::optional(bitrate) : std::nullopt;
}

QString VxVideoStream::getStreamInfo(bool isSelected) const {
    QString info;
    if (isSelected)
        info += u"\u2713  "_s;
    // The size part has no leading space. The parts after it start with a space, and all but the
    // bitrate and codec end with a comma.
    if (m_size)
        info += Units(*m_size).getReadableUnit() + u',';
    // Only the first video track is described; any later video tracks are ignored.
    const VideoInfo *firstVideo = m_video && !m_video->isEmpty() ? &m_video->first() : nullptr;
    if (firstVideo) {
        info += u' ' + firstVideo->getResolutionString();
        if (firstVideo->hdr() == true)
            info += u" HDR"_s;
        info += u',';
    }
    if (m_audio) {
        // An empty track list gives an empty string, so no "jaz:" label is added.
        const QString languages = joinedLanguages(*m_audio);
        if (!languages.isEmpty())
            info += u" jaz: "_s + languages + u',';
    }
    if (m_subtitles) {
        const QString languages = joinedLanguages(*m_subtitles);
        if (!languages.isEmpty())
            info += u" tit: "_s + languages + u',';
    }
    if (const std::optional<double> bitrate = getBitrate())
        info += u' ' + formatFixed(*bitrate, *bitrate > 5 ? 0 : 1) + u" Mbps"_s;
    if (firstVideo && firstVideo->codec())
        info += u' ' + platform::isolated(firstVideo->codec()->toUpper());
    return info;
}

VxVideoStream VxVideoStream::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    VxVideoStream s;
    s.m_id = o.optional<QString>("_id"_L1);
    s.m_provider = o.optional<QString>("provider"_L1);
    s.m_ident = o.optional<QString>("ident"_L1);
    s.m_duration = o.optional<double>("duration"_L1);
    s.m_size = o.optional<qint64>("size"_L1);
    s.m_validated = o.optional<bool>("validated"_L1);
    s.m_audio = o.optional<QList<AudioInfo>>("audio"_L1);
    s.m_video = o.optional<QList<VideoInfo>>("video"_L1);
    s.m_subtitles = o.optional<QList<SubtitleInfo>>("subtitles"_L1);
    return s;
}

void VxVideoStream::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("_id"_L1, m_id);
    w.field("provider"_L1, m_provider);
    w.field("ident"_L1, m_ident);
    w.field("duration"_L1, m_duration);
    w.field("size"_L1, m_size);
    w.field("validated"_L1, m_validated);
    w.field("audio"_L1, m_audio);
    w.field("video"_L1, m_video);
    w.field("subtitles"_L1, m_subtitles);
    w.endObject();
}

// Kept in step with operator==: equal ids hash alike, and every stream without an id shares the
// hash of the 0 tag, just as such streams compare equal.
size_t qHash(const VxVideoStream &stream, size_t seed) {
    return stream.id() ? qHashMulti(seed, 1, *stream.id()) : qHashMulti(seed, 0);
}

} // namespace MirelKit
