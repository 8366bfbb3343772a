/*
 * Builds cast members from catalogue JSON, where the thumbnail is a plain text, and writes them
 * back. The constructor does the wrapping, so fromJson and mock share it. Hashing looks only at
 * the name, matching operator==.
 */
#include "MirelKit/VxCast.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace MirelKit {

VxCast::VxCast(std::optional<QString> name, std::optional<QString> role, const std::optional<QString> &thumbnail,
               std::optional<qint64> order)
    : m_name(std::move(name)), m_role(std::move(role)),
      m_thumbnail(thumbnail ? std::optional(VxSizableImageURL(*thumbnail)) : std::nullopt), m_order(order) {}

VxCast VxCast::mock() {
    return VxCast(u"Jiří Macháček"_s, u"Main actor"_s, std::nullopt, std::nullopt);
}

VxCast VxCast::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    std::optional<QString> name = o.optional<QString>("name"_L1);
    std::optional<QString> role = o.optional<QString>("role"_L1);
    const std::optional<QString> thumbnail = o.optional<QString>("thumbnail"_L1);
    return VxCast(std::move(name), std::move(role), thumbnail, o.optional<qint64>("order"_L1));
}

void VxCast::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("name"_L1, m_name);
    w.field("role"_L1, m_role);
    w.field("thumbnail"_L1, m_thumbnail);
    w.field("order"_L1, m_order);
    w.endObject();
}

// A present name is hashed together with tag 1, and an absent one as tag 0 alone, so every member
// without a name hashes alike, as equality demands.
size_t qHash(const VxCast &cast, size_t seed) {
    return cast.name() ? qHashMulti(seed, 1, *cast.name()) : qHashMulti(seed, 0);
}

} // namespace MirelKit
