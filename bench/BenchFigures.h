#pragma once

// What several benchmarks share: the median of a run's figures, and a positive whole number from
// the environment (rounds, seconds, latencies) with its default.

#include <QList>
#include <QtGlobal>

#include <algorithm>

namespace bench {

// The median of a run's figures; `none` when there are none.
template <class T> T median(QList<T> values, T none = T()) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? none : values.at(values.size() / 2);
}

inline int envInt(const char *name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace bench
