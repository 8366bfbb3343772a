#pragma once

#include "Tavio_tvOS/player/PlayerControlProviding.h"

#include <QObject>
#include <QPointer>

namespace tavio {

// How the player's screens hold the playback control they are given: the object the player screen's
// view model owns, seen through PlayerControlProviding. The owner may go first; from then on the
// reference is empty and inputs go nowhere.
class PlayerControlReference {
public:
    PlayerControlReference() = default;
    // `object` must implement PlayerControlProviding; anything else leaves the reference empty.
    explicit PlayerControlReference(QObject *object)
        : m_object(object), m_control(dynamic_cast<PlayerControlProviding *>(object)) {
        if (!m_control)
            m_object = nullptr;
    }

    QObject *object() const { return m_object; }
    PlayerControlProviding *get() const { return m_object ? m_control : nullptr; }
    explicit operator bool() const { return get() != nullptr; }

    // Takes `object` if the reference is still empty: a screen is given its control once. False when
    // nothing changed (the same object, or a second one, which is refused with a warning).
    bool setOnce(QObject *object);

    void handleInput(const PlayerInput &input) const {
        if (PlayerControlProviding *control = get())
            control->handleInput(input);
    }

private:
    QPointer<QObject> m_object;
    PlayerControlProviding *m_control = nullptr;
};

} // namespace tavio
