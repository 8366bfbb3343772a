/*
 * Decodes and encodes the A-Z count answer: a list of buckets, each a key text with its document
 * count, plus a total. Every field is optional, and both directions use the same JSON keys, so a
 * renamed key must change in both places.
 */
#include "MirelKit/VxAZResults.h"

using namespace Qt::StringLiterals;

namespace MirelKit {

VxAZResult VxAZResult::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    VxAZResult r;
    r.m_value = o.optional<QString>("key"_L1);
    r.m_count = o.optional<qint64>("doc_count"_L1);
    return r;
}

void VxAZResult::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("key"_L1, m_value);
    w.field("doc_count"_L1, m_count);
    w.endObject();
}

VxAZResults VxAZResults::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    VxAZResults r;
    r.m_data = o.optional<QList<VxAZResult>>("data"_L1);
    r.m_total = o.optional<qint64>("total"_L1);
    return r;
}

void VxAZResults::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("data"_L1, m_data);
    w.field("total"_L1, m_total);
    w.endObject();
}

} // namespace MirelKit
