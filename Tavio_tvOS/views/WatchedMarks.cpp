/*
 * Maps a record's progress to the bar's 0 to 1 fill.
 */
#include "Tavio_tvOS/views/WatchedMarks.h"

#include <cmath>

namespace tavio {

double WatchedMarks::barValue(double progress) {
    // std::clamp would pass NaN through.
    if (std::isnan(progress))
        return 0;
    return std::clamp(progress, 0.0, 1.0);
}

} // namespace tavio
