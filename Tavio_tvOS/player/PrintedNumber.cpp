/*
 * Prints floats and doubles through std::to_chars: its shortest round-trip digits, in fixed form
 * for ordinary magnitudes and scientific form otherwise, always with a decimal point or exponent.
 */
#include "Tavio_tvOS/player/PrintedNumber.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tavio {

namespace {

template <class T> QString printed(T value) {
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // Plain digits from 0.0001 up to where the type stops holding every whole number, else an exponent.
    constexpr T wholeLimit = T(std::uint64_t(1) << (std::numeric_limits<T>::digits));
    const T magnitude = std::fabs(value);
    // Example: 1e16 as a double is past 2^53 and 0.00001 is under 0.0001, so both take the
    // scientific form, giving "1e+16" and "1e-05".
    const bool plain = magnitude == 0 || (magnitude >= T(0.0001) && magnitude < wholeLimit);
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      plain ? std::chars_format::fixed : std::chars_format::scientific);
    QString text = QString::fromLatin1(buffer.data(), int(result.ptr - buffer.data()));
    // Fixed output of a whole number has no point, so 10 becomes "10" and then "10.0"; scientific
    // output is left as it is.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

QString printedNumber(float value) {
    return printed(value);
}
QString printedNumber(double value) {
    return printed(value);
}

} // namespace tavio
