#pragma once

#include "platform/Json.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace MirelKit {

// A television station.
class VxTVStation {
public:
    const std::optional<QString> &name() const { return m_name; }
    const std::optional<QString> &logo() const { return m_logo; }
    // The logo as a URL; none without a logo or when its text is not a URL.
    std::optional<QUrl> logoURL() const;

    static VxTVStation fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    std::optional<QString> m_name;
    std::optional<QString> m_logo;
};

// One entry of a station's programme; its times stay the texts received.
class VxTvInfo {
public:
    const std::optional<VxTVStation> &station() const { return m_station; }
    const std::optional<QString> &date() const { return m_date; }
    const std::optional<QString> &end() const { return m_end; }
    const std::optional<QString> &csfdID() const { return m_csfdID; }

    static VxTvInfo fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    std::optional<VxTVStation> m_station;
    std::optional<QString> m_date;
    std::optional<QString> m_end;
    std::optional<QString> m_csfdID;
};

} // namespace MirelKit
