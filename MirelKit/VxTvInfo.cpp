/*
 * Reads and writes a station and a programme entry as JSON, the entry embedding its station as a
 * nested optional object, and turns the station's logo text into a URL on demand.
 */
#include "MirelKit/VxTvInfo.h"

using namespace Qt::StringLiterals;

namespace MirelKit {

// A missing or empty logo gives no URL before any parsing is tried.
std::optional<QUrl> VxTVStation::logoURL() const {
    if (!m_logo || m_logo->isEmpty())
        return std::nullopt;
    // StrictMode makes QUrl reject malformed text instead of repairing it, so isValid() fails and
    // the result is empty; the text is parsed anew on every call.
    const QUrl url(*m_logo, QUrl::StrictMode);
    return url.isValid() ? std::optional(url) : std::nullopt;
}

VxTVStation VxTVStation::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    VxTVStation s;
    s.m_name = o.optional<QString>("name"_L1);
    s.m_logo = o.optional<QString>("logo"_L1);
    return s;
}

void VxTVStation::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("name"_L1, m_name);
    w.field("logo"_L1, m_logo);
    w.endObject();
}

// The date, end and csfdID values stay raw strings, and no date parsing happens here.
VxTvInfo VxTvInfo::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    VxTvInfo t;
    t.m_station = o.optional<VxTVStation>("station"_L1);
    t.m_date = o.optional<QString>("date"_L1);
    t.m_end = o.optional<QString>("end"_L1);
    t.m_csfdID = o.optional<QString>("csfdID"_L1);
    return t;
}

void VxTvInfo::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("station"_L1, m_station);
    w.field("date"_L1, m_date);
    w.field("end"_L1, m_end);
    w.field("csfdID"_L1, m_csfdID);
    w.endObject();
}

} // namespace MirelKit
