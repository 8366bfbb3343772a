/*
 * Turns a count of seconds into short text. The value is cut toward zero, then split into hours,
 * minutes and seconds by its own size. NaN, infinities and magnitudes beyond 9e15 give an empty
 * string.
 */
#include "Tavio_tvOS/views/DurationText.h"

#include <cmath>

namespace tavio {

QString durationText(double seconds) {
    if (!std::isfinite(seconds))
        return {};
    const double whole = std::trunc(seconds);
    if (std::abs(whole) > 9.0e15) // beyond what counts exactly in 64 bits
        return {};
    const qint64 total = qint64(whole);
    const QString sign = total < 0 ? QStringLiteral("-") : QString();
    const qint64 magnitude = total < 0 ? -total : total;
    if (seconds >= 3600)
        return QStringLiteral("%1h %2m %3s").arg(magnitude / 3600).arg(magnitude / 60 % 60).arg(magnitude % 60);
    if (seconds >= 60)
        return QStringLiteral("%1m %2s").arg(magnitude / 60).arg(magnitude % 60);
    // Negative values never reach the branches above, so -125.7 becomes "-125s".
    return sign + QStringLiteral("%1s").arg(magnitude);
}

} // namespace tavio
