/*
 * Gives a reference its control once. A second object is refused with a warning, and so is one
 * that does not implement PlayerControlProviding.
 */
#include "Tavio_tvOS/player/PlayerControlReference.h"

#include "Tavio_tvOS/player/PlayerLogging.h"

namespace tavio {

bool PlayerControlReference::setOnce(QObject *object) {
    if (object == m_object)
        return false;
    if (m_object) {
        qCWarning(lcPlayer) << "A player screen's playback control is set once; ignored" << object;
        return false;
    }
    *this = PlayerControlReference(object);
    if (object && !m_object)
        qCWarning(lcPlayer) << "Not a playback control:" << object;
    // True only when a suitable object was taken.
    return m_object != nullptr;
}

} // namespace tavio
