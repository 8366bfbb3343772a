/*
 * Declares a cast member that is read from and written to catalogue JSON, with equality and qHash
 * keyed on the name alone, so QSet and QHash treat members sharing a name as one.
 */
#pragma once

#include "MirelKit/VxSizableImageURL.h"

#include <optional>

namespace MirelKit {

// One member of a title's cast. Members are equal when their names are (two absent names included).
class VxCast {
public:
    // thumbnail comes in as text and is wrapped into VxSizableImageURL here; role and order are
    // kept as given.
    VxCast(std::optional<QString> name, std::optional<QString> role, const std::optional<QString> &thumbnail,
           std::optional<qint64> order);

    const std::optional<QString> &name() const { return m_name; }
    const std::optional<QString> &role() const { return m_role; }
    const std::optional<VxSizableImageURL> &thumbnail() const { return m_thumbnail; }
    std::optional<qint64> order() const { return m_order; }

    static VxCast mock();

    bool operator==(const VxCast &other) const { return m_name == other.m_name; }

    static VxCast fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    std::optional<QString> m_name;
    std::optional<QString> m_role;
    std::optional<VxSizableImageURL> m_thumbnail;
    std::optional<qint64> m_order;
};

size_t qHash(const VxCast &cast, size_t seed = 0);

} // namespace MirelKit
