#pragma once

#include "MirelKit/RawEnum.h"

namespace tavio {

// How show lists are drawn: fanart (landscape) cards or posters. Stored as its raw text under the
// preference "layout".
enum class ShowListLayout { fanart, poster };

} // namespace tavio

namespace MirelKit {
template <> struct RawTexts<tavio::ShowListLayout> {
    static constexpr QLatin1StringView name{"ShowListLayout"};
    static constexpr std::array values{QLatin1StringView("fanart"), QLatin1StringView("poster")};
};
} // namespace MirelKit
