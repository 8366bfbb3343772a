/*
 * Chooses which per-language labels entry of a record to show, and reads and writes one entry's
 * JSON. Both locInfoLabels overloads and enInfoLabels rely on firstIn, a linear scan for the first
 * entry whose lang equals a given code. The device-language lookup falls back to the "en" lookup,
 * and either gives nullopt when nothing matches.
 */
#include "MirelKit/VxI18NInfoLabels.h"

using namespace Qt::StringLiterals;

namespace MirelKit {

namespace {
// An entry without a lang never matches. Among duplicates the earliest entry wins, so list order
// decides. The comparison is exact, so "EN" does not match "en".
std::optional<VxI18NInfoLabels> firstIn(const QList<VxI18NInfoLabels> &list, QLatin1StringView language) {
    for (const VxI18NInfoLabels &labels : list) {
        if (labels.lang() && *labels.lang() == language)
            return labels;
    }
    return std::nullopt;
}
} // namespace

std::optional<VxI18NInfoLabels> VxI18NInfoLabels::locInfoLabels(const QList<VxI18NInfoLabels> &from) {
    return locInfoLabels(from, currentDeviceLanguage());
}

std::optional<VxI18NInfoLabels> VxI18NInfoLabels::locInfoLabels(const QList<VxI18NInfoLabels> &from,
                                                                VxDeviceLanguage language) {
    // With entries in cs, en and the device language's raw text, the last of these is chosen; with
    // only cs and en, the en entry; with only cs, nullopt.
    if (std::optional<VxI18NInfoLabels> labels = firstIn(from, rawValue(language)))
        return labels;
    return enInfoLabels(from);
}

std::optional<VxI18NInfoLabels> VxI18NInfoLabels::enInfoLabels(const QList<VxI18NInfoLabels> &from) {
    return firstIn(from, "en"_L1);
}

VxI18NInfoLabels VxI18NInfoLabels::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    VxI18NInfoLabels l;
    l.m_lang = o.optional<QString>("lang"_L1);
    l.m_title = o.optional<QString>("title"_L1);
    l.m_plot = o.optional<QString>("plot"_L1);
    l.m_art = o.optional<VxArt>("art"_L1);
    l.m_trailer = o.optional<QString>("trailer"_L1);
    l.m_tagline = o.optional<QString>("tagline"_L1);
    l.m_plotoutline = o.optional<QString>("plotoutline"_L1);
    // Each item of parent_titles is itself optional.
    l.m_parent_titles = o.optional<QList<std::optional<QString>>>("parent_titles"_L1);
    return l;
}

void VxI18NInfoLabels::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("lang"_L1, m_lang);
    w.field("title"_L1, m_title);
    w.field("plot"_L1, m_plot);
    w.field("art"_L1, m_art);
    w.field("trailer"_L1, m_trailer);
    w.field("tagline"_L1, m_tagline);
    w.field("plotoutline"_L1, m_plotoutline);
    w.field("parent_titles"_L1, m_parent_titles);
    w.endObject();
}

} // namespace MirelKit
