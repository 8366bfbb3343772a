#include "MirelKit/VxVideoStreams.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace MirelKit {

namespace {

// True when a ranks before b. Both have a first video track (the filter made sure of it).
bool ranksBefore(const VxVideoStream &a, const VxVideoStream &b) {
    const VideoInfo &va = a.video()->first();
    const VideoInfo &vb = b.video()->first();
    const Resolution ra = va.getResolution();
    const Resolution rb = vb.getResolution();
    if (ra != rb)
        return ra < rb; // declared best first; unknown is last
    const bool hevcA = va.codec() == u"HEVC"_s;
    const bool hevcB = vb.codec() == u"HEVC"_s;
    if (hevcA != hevcB)
        return hevcA;
    return a.size().value_or(0) > b.size().value_or(0);
}

} // namespace

QList<VxVideoStream> VxVideoStreams::getSortedData() const {
    QList<VxVideoStream> playable;
    for (const VxVideoStream &stream : m_data) {
        if (stream.video() && !stream.video()->isEmpty() && stream.video()->first().isVideoPlayableAtATV4())
            playable.append(stream);
    }
    std::stable_sort(playable.begin(), playable.end(), ranksBefore);
    return playable;
}

VxVideoStreams VxVideoStreams::fromJson(const platform::JsonValue &value) {
    return VxVideoStreams(value.toObject().required<QList<VxVideoStream>>("data"_L1));
}

void VxVideoStreams::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("data"_L1, m_data);
    w.endObject();
}

} // namespace MirelKit
