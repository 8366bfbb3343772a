#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class QQmlComponent;

namespace tavio {

// Gets the player ready before the first play of the run, so that it costs what a later play costs:
// libVLC's instance (made on a worker thread, loading its plugins and trying the audio output), the
// player screen's QML, compiled in the engine, and a picture made once in the window, which starts
// the media backend (GStreamer) and Qt Multimedia's first setup for the window's graphics. Home asks
// for it once its rows show titles; the work runs a second later, when home has settled.
class PlayerPreparation final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Once per engine; later calls do nothing. `window` is where the player will show.
    Q_INVOKABLE void prepareWhenIdle(QQuickWindow *window);
    // The same at once (the engine compiles the screen asynchronously).
    void prepare();

private:
    bool m_asked = false;
    QPointer<QQuickWindow> m_window;
    QQmlComponent *m_screen = nullptr;
};

} // namespace tavio
