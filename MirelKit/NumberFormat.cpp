#include "MirelKit/NumberFormat.h"

#include <charconv>
#include <cmath>

namespace MirelKit {

QString formatFixed(double value, int precision) {
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    char buffer[400]; // the largest double written in full with a few decimals
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    return ec == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QString();
}

} // namespace MirelKit
