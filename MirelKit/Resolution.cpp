/*
 * Names and locates the badge image of a video quality class. Each "more than" class shares the
 * badge of its base class, and the image path is offered only when that resource exists.
 */
#include "MirelKit/Resolution.h"

#include <QFile>

namespace MirelKit {

QString resolutionImageName(Resolution resolution) {
    switch (resolution) {
    // Example: qMoreThan16k and q16k both give "16k", while unknown falls in with q240p and gives
    // "240".
    case Resolution::qMoreThan16k:
    case Resolution::q16k:
        return QStringLiteral("16k");
    case Resolution::qMoreThan8k:
    case Resolution::q8k:
        return QStringLiteral("8k");
    case Resolution::qMoreThan4k:
    case Resolution::q4k:
        return QStringLiteral("4k");
    case Resolution::qMoreThanQuadHD:
    case Resolution::qQuadHD:
        return QStringLiteral("2k");
    case Resolution::qMoreThanFullHD:
    case Resolution::qFullHD:
        return QStringLiteral("fhd");
    case Resolution::qHDReady:
        return QStringLiteral("hd");
    case Resolution::qSD:
        return QStringLiteral("sd");
    case Resolution::q360p:
        return QStringLiteral("360");
    case Resolution::q240p:
    case Resolution::unknown:
        return QStringLiteral("240");
    }
    // Reached only by a value outside the enumerators, which gets the lowest badge.
    return QStringLiteral("240");
}

std::optional<QString> resolutionImage(Resolution resolution) {
    const QString path = QStringLiteral(":/images/%1.png").arg(resolutionImageName(resolution));
    return QFile::exists(path) ? std::optional(path) : std::nullopt;
}

} // namespace MirelKit
