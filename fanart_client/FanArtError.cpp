/*
 * Maps each FanArtError case to the fixed English reason text that reasonText returns and
 * errorDescription passes on unchanged.
 */
#include "fanart_client/FanArtError.h"

namespace FanArtKit {

QString reasonText(FanArtError error) {
    switch (error) {
    case FanArtError::badRequest:
        return QStringLiteral("Bad Request");
    case FanArtError::unauthorized:
        return QStringLiteral("Unauthorized");
    case FanArtError::forbidden:
        return QStringLiteral("Forbidden");
    case FanArtError::noRecordFound:
        return QStringLiteral("No record found");
    case FanArtError::noMethodFound:
        return QStringLiteral("no Method Found");
    case FanArtError::serverOverloaded:
        return QStringLiteral("Server Overloaded");
    case FanArtError::parseError:
        return QStringLiteral("Parse Error");
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer, and then
    // the result is an empty string.
    return {};
}

} // namespace FanArtKit
