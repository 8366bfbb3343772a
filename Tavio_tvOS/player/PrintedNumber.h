#pragma once

#include <QString>

namespace tavio {

// A number as the console lines show it: the shortest text that reads back as the same value,
// always with a fraction or an exponent ("0.42", "10.0", "1e-05", "1e+16", "nan").
QString printedNumber(float value);
QString printedNumber(double value);

} // namespace tavio
