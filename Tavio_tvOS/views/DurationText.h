#pragma once

#include <QString>

namespace tavio {

// A duration in seconds as the abbreviated text the screens show, zero units padded: "59s",
// "1m 0s", "1h 0m 5s". Hours, minutes and seconds from 3600 s up, minutes and seconds from 60 s,
// seconds alone below (and for NaN). Empty for a value that is no finite number.
QString durationText(double seconds);

} // namespace tavio
