#pragma once

#include "MirelKit/RawEnum.h"

#include <QString>

namespace MirelKit {

// The catalogue's languages; the JSON form is the raw text.
enum class VxLanguage { sk, cs, en, de, hu };

template <> struct RawTexts<VxLanguage> {
    static constexpr QLatin1StringView name{"VxLanguage"};
    static constexpr std::array values{QLatin1StringView("sk"), QLatin1StringView("cs"), QLatin1StringView("en"),
                                       QLatin1StringView("de"), QLatin1StringView("hu")};
};

// The two-letter label: the raw text in capitals, except "CZ" for cs.
inline QString name(VxLanguage language) {
    return language == VxLanguage::cs ? QStringLiteral("CZ") : QString(rawValue(language)).toUpper();
}

} // namespace MirelKit
