/*
 * Formats a scrub marker time as m:ss or h:mm:ss from seconds, or from a duration and a target
 * fraction, with "--:--" for non-finite, huge or unknown values.
 */
#include "Tavio_tvOS/player/ScrubTimeFormat.h"

#include <cmath>

namespace tavio {

QString scrubTimeText(double seconds) {
    // Past about 285 million years a double no longer counts single seconds; such a time is no time.
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 9e15)
        return QStringLiteral("--:--");
    // Rounds the magnitude to whole seconds; example: 3665.4 gives 3665, which is 1 hour, 1 minute
    // and 5 seconds, so "1:01:05".
    const qint64 whole = qint64(std::round(std::fabs(seconds)));
    const qint64 hours = whole / 3600;
    const qint64 minutes = whole % 3600 / 60;
    const qint64 secs = whole % 60;
    // The minus sign appears only when the rounded value is not zero: -0.4 prints "0:00", not
    // "-0:00".
    const QString sign = seconds < 0 && whole > 0 ? QStringLiteral("-") : QString();
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (hours > 0)
        return sign + QString::number(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(secs);
    return sign + QString::number(minutes) + QLatin1Char(':') + two(secs);
}

QString scrubTimeText(double durationMilliseconds, float target) {
    // Written as a negated comparison so that NaN falls here as well as 0 and negative lengths.
    if (!(durationMilliseconds > 0))
        return scrubTimeText(std::nan(""));
    // Example: 120000 ms at target 0.25 is 30 seconds, so "0:30".
    return scrubTimeText(durationMilliseconds * double(target) / 1000);
}

} // namespace tavio
