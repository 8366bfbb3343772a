#pragma once

#include "MirelKit/RawEnum.h"

#include <QString>

#include <optional>

namespace MirelKit {

// Quality class of a video track, best first: a class compares less than another when it is better.
enum class Resolution {
    qMoreThan16k,
    q16k,
    qMoreThan8k,
    q8k,
    qMoreThan4k,
    q4k,
    qMoreThanQuadHD,
    qQuadHD,
    qMoreThanFullHD,
    qFullHD,
    qHDReady,
    qSD,
    q360p,
    q240p,
    unknown,
};

template <> struct RawTexts<Resolution> {
    static constexpr QLatin1StringView name{"Resolution"};
    static constexpr std::array values{
        QLatin1StringView(">16k"),    QLatin1StringView("16k"),     QLatin1StringView(">8k"),
        QLatin1StringView("8k"),      QLatin1StringView(">4k"),     QLatin1StringView("4k"),
        QLatin1StringView(">QuadHD"), QLatin1StringView("QuadHD"),  QLatin1StringView(">FullHD"),
        QLatin1StringView("FullHD"),  QLatin1StringView("HDReady"), QLatin1StringView("SD"),
        QLatin1StringView("360p"),    QLatin1StringView("240p"),    QLatin1StringView("unknown")};
};

// The name of the badge image of a class ("16k", "8k", "4k", "2k", "fhd", "hd", "sd", "360", "240").
QString resolutionImageName(Resolution resolution);
// The application's badge image for the class (":/images/<name>.png"), when the application ships one.
std::optional<QString> resolutionImage(Resolution resolution);

} // namespace MirelKit
