#pragma once

#include <QString>

namespace tavio {

// The time of the scrub marker, positional: "0:05", "1:05", "1:01:05" (hours only when there are
// any, to the nearest second). A time that is not a number reads "--:--".
QString scrubTimeText(double seconds);

// The marker's time for a target fraction of a media `durationMilliseconds` long; "--:--" while the
// length is unknown (0).
QString scrubTimeText(double durationMilliseconds, float target);

} // namespace tavio
