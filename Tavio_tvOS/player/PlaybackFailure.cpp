/*
 * Turns a failed play into the text of the viewer's alert. Every kind starts with the same
 * sentence, and each kind except unplayable adds its reason after a colon.
 */
#include "Tavio_tvOS/player/PlaybackFailure.h"

namespace tavio {

QString PlaybackFailure::description() const {
    const QString head = QStringLiteral("The stream could not be played");
    switch (kind) {
    case Kind::linkRefused:
        // This is the only kind that fills in a number, so refused(404) ends with "answered with
        // status 404."
        return head + QStringLiteral(": the file host answered with status %1.").arg(status);
    case Kind::notAVideo:
        return head + QStringLiteral(": the file host sent a playlist or a page instead of a video.");
    case Kind::leftTheWeb:
        return head + QStringLiteral(": the file host redirected it to an address the player does not open.");
    case Kind::redirectNotFollowed:
        return head + QStringLiteral(": the file host sent a redirect the player does not follow.");
    case Kind::unreachable:
        return head + QStringLiteral(": the file host did not answer.");
    case Kind::unplayable:
        break;
    }
    // Reached by unplayable, and by any value outside the enum, since the switch has no default:
    // the opening sentence with a full stop.
    return head + QLatin1Char('.');
}

} // namespace tavio
