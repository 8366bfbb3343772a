#pragma once

#include <QString>

namespace MirelKit {

// printf("%.<precision>f") in the C locale, whatever the process locale: "." as the separator, no
// grouping, ties to even on the exact binary value.
QString formatFixed(double value, int precision);

} // namespace MirelKit
