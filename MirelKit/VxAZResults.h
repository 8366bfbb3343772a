#pragma once

#include "platform/Json.h"

#include <QList>
#include <QString>

#include <optional>

namespace MirelKit {

// One bucket of the A-Z counts: its key ("key") and how many titles it holds ("doc_count").
class VxAZResult {
public:
    const std::optional<QString> &value() const { return m_value; }
    std::optional<qint64> count() const { return m_count; }
    static VxAZResult fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    std::optional<QString> m_value;
    std::optional<qint64> m_count;
};

// The answer of the A-Z count request.
class VxAZResults {
public:
    const std::optional<QList<VxAZResult>> &data() const { return m_data; }
    std::optional<qint64> total() const { return m_total; }
    static VxAZResults fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    std::optional<QList<VxAZResult>> m_data;
    std::optional<qint64> m_total;
};

} // namespace MirelKit
