#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QQmlComponent;

namespace tavio {

// Gets the player ready before the first play of the run, so that it costs what a later play costs:
// libVLC's instance (made on a worker thread, loading its plugins and trying the audio output), the
// player screen's QML, compiled in the engine, and a picture made once in the window, which starts
// the media backend (GStreamer) and Qt Multimedia's first setup for the window's graphics. Home asks
// for it once its rows show titles, and says when their pictures are shown and at rest: the work
// runs then, out of their way (or after kFallbackMs, should the pictures never come to rest).
class PlayerPreparation final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr int kFallbackMs = 10000;
    // The player's own screen, compiled ahead.
    static const QUrl kScreenPage;

    explicit PlayerPreparation(QObject *parent = nullptr);

    // Once per engine; later calls do nothing. `window` is where the player will show.
    Q_INVOKABLE void prepareWhenIdle(QQuickWindow *window);
    // Home's pictures are shown and at rest: what was asked for runs now (nothing when nothing was).
    Q_INVOKABLE void picturesAtRest();
    // The work at once (the engine compiles the screen asynchronously); once.
    void prepare();

    bool isPrepared() const { return m_prepared; }
    // How long home may wait for its pictures to rest before the work runs anyway.
    void setFallbackInterval(int ms) { m_fallback.setInterval(ms); }

Q_SIGNALS:
    void prepared();

private:
    bool m_asked = false;
    bool m_prepared = false;
    QPointer<QQuickWindow> m_window;
    QQmlComponent *m_screen = nullptr;
    QTimer m_fallback;
};

} // namespace tavio
