#include "Tavio_tvOS/player/VLCTime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavio {

QString VLCTime::stringValue() const {
    if (!m_milliseconds)
        return QStringLiteral("--:--");
    const qint64 ms = *m_milliseconds;
    // Whole seconds toward zero; the sign of what is left (remaining time counts down, negative).
    const quint64 magnitude = ms < 0 ? quint64(0) - quint64(ms) : quint64(ms);
    const quint64 total = magnitude / 1000;
    const quint64 hours = total / 3600;
    const quint64 minutes = (total % 3600) / 60;
    const quint64 seconds = total % 60;
    const QString sign = ms < 0 && total > 0 ? QStringLiteral("-") : QString();
    const auto two = [](quint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (hours > 0)
        return sign + QString::number(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds);
    return sign + two(minutes) + QLatin1Char(':') + two(seconds);
}

VLCTime timeDifference(const VLCTime &a, const VLCTime &b) {
    if (!a.hasValue() || !b.hasValue())
        return VLCTime();
    const double difference = a.numericValue() - b.numericValue();
    // Out of range only for absurd lengths; keep the result a number rather than overflow.
    constexpr double limit = double(std::numeric_limits<qint64>::max() / 2);
    return VLCTime(qint64(std::clamp(std::trunc(difference), -limit, limit)));
}

} // namespace tavio
