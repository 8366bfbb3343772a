#pragma once

#include <QString>

namespace FanArtKit {

// What the service's answer said went wrong. Only 401 is mapped onto a case by the client; the
// others keep their reason texts for callers that map further statuses.
enum class FanArtError {
    badRequest,
    unauthorized,
    forbidden,
    noRecordFound,
    noMethodFound,
    serverOverloaded,
    parseError
};

// The short English reason a result reports: "Bad Request", "Unauthorized", ...
QString reasonText(FanArtError error);
// The same, so that the error can travel as a platform::Error.
inline QString errorDescription(FanArtError error) {
    return reasonText(error);
}

} // namespace FanArtKit
