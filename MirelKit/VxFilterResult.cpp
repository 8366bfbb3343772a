/*
 * Reads and writes the JSON of a result page. VxFilterResult::fromJson decodes the optional
 * pagination block and the "data" list, each entry through VxMedia::fromJson, which in turn
 * decodes its "_source" as a VxSource. Each toJson writes the keys its fromJson reads, in the same
 * order.
 */
#include "MirelKit/VxFilterResult.h"

using namespace Qt::StringLiterals;

namespace MirelKit {

VxPagination VxPagination::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    VxPagination p;
    p.m_next = o.optional<QString>("next"_L1);
    p.m_prev = o.optional<QString>("prev"_L1);
    // Unlike next and prev, these four counters are read with required<>.
    p.m_page = o.required<qint64>("page"_L1);
    p.m_pageCount = o.required<qint64>("pageCount"_L1);
    p.m_from = o.required<qint64>("from"_L1);
    p.m_limit = o.required<qint64>("limit"_L1);
    return p;
}

void VxPagination::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("next"_L1, m_next);
    w.field("prev"_L1, m_prev);
    w.field("page"_L1, m_page);
    w.field("pageCount"_L1, m_pageCount);
    w.field("from"_L1, m_from);
    w.field("limit"_L1, m_limit);
    w.endObject();
}

VxMedia VxMedia::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    QString id = o.required<QString>("_id"_L1);
    const std::optional<double> score = o.optional<double>("_score"_L1);
    // The id is moved into the private constructor, which takes the score and source as they are
    // read.
    return VxMedia(std::move(id), score, o.required<VxSource>("_source"_L1));
}

void VxMedia::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("_id"_L1, m_id);
    w.field("_score"_L1, m_score);
    w.field("_source"_L1, m_source);
    w.endObject();
}

VxFilterResult VxFilterResult::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    VxFilterResult page;
    page.m_pagination = o.optional<VxPagination>("pagination"_L1);
    // When "totalCount" or "data" is absent, the given defaults apply: 0 and the empty list.
    page.m_totalCount = o.value<qint64>("totalCount"_L1, 0);
    page.m_data = o.value<QList<VxMedia>>("data"_L1, {});
    return page;
}

void VxFilterResult::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    // Keys are written in the order fromJson reads them.
    w.field("pagination"_L1, m_pagination);
    w.field("totalCount"_L1, m_totalCount);
    w.field("data"_L1, m_data);
    w.endObject();
}

} // namespace MirelKit
