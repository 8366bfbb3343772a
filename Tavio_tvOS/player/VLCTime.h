#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

namespace tavio {

// A time value of the media player: milliseconds that may be missing. Its text form is what the
// labels show ("01:05", "1:01:05", "-42:10"; "--:--" without a number).
class VLCTime {
public:
    VLCTime() = default; // no number
    explicit VLCTime(qint64 milliseconds) : m_milliseconds(milliseconds) {}

    bool hasValue() const { return m_milliseconds.has_value(); }
    std::optional<qint64> value() const { return m_milliseconds; }
    // The number in milliseconds; 0 without one.
    double numericValue() const { return m_milliseconds ? double(*m_milliseconds) : 0.0; }
    QString stringValue() const;

    bool operator==(const VLCTime &) const = default;

private:
    std::optional<qint64> m_milliseconds;
};

// a minus b, both read as milliseconds; no number when either has none. Never fails.
VLCTime timeDifference(const VLCTime &a, const VLCTime &b);

} // namespace tavio

Q_DECLARE_METATYPE(tavio::VLCTime)
