#pragma once

#include <QLoggingCategory>
#include <QString>

#include <memory>

namespace platform {

// Keeps the screen on while held, as a player does while it plays. The pictures are drawn by the app
// itself, so no window system sees a video playing: the session's screen saver
// (org.freedesktop.ScreenSaver on the desktop's session bus, see desktopBus()) is asked to wait, where
// the session has one or one starts while held, and on an X server the server's own screen saver is
// ended and suspended (or, on a server without the screen-saver extension, its idle time is reset while
// held). Elsewhere (offscreen, no session bus) it does nothing.
// One hold per instance: set from the player's playing state, let go on setHeld(false) and when the
// instance goes. The bus is never waited on: it is probed and connected on a thread of its own at each
// hold that has no connection to it yet, and a bus that gives no usable answer in time is not asked.
// Main thread.
class ScreenSaverInhibitor final {
public:
    // `reason` goes to the session with the application's name; `category` gets a line at each hold
    // and release.
    ScreenSaverInhibitor(QString reason, const QLoggingCategory &category);
    ~ScreenSaverInhibitor();
    ScreenSaverInhibitor(const ScreenSaverInhibitor &) = delete;
    ScreenSaverInhibitor &operator=(const ScreenSaverInhibitor &) = delete;

    void setHeld(bool held);
    bool isHeld() const { return m_held; }

    // Tests of a server without the extension's suspend: inhibitors made from now on reset the
    // server's idle time instead, as they would there.
    static void setXSuspendUsableForTesting(bool usable);

private:
    struct SessionHold;
    class XHold;

    QString m_reason;
    const QLoggingCategory &m_category;
    bool m_held = false;
    // Shared with a call to the session that may answer after this object is gone.
    std::shared_ptr<SessionHold> m_session;
    std::unique_ptr<XHold> m_x;
};

} // namespace platform
