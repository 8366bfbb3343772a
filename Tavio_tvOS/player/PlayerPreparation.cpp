/*
 * Runs the first-play preparation once per object. prepareWhenIdle records the window and starts a
 * single-shot fallback timer; either picturesAtRest or that timer then calls prepare. prepare
 * starts the libVLC instance on a worker thread, compiles the player screen, and briefly shows a
 * hidden picture in the window before emitting prepared.
 */
#include "Tavio_tvOS/player/PlayerPreparation.h"

#include "Tavio_tvOS/player/VLCInstance.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <utility>

namespace tavio {

const QUrl PlayerPreparation::kScreenPage(QStringLiteral("qrc:/Tavio/VLCPlayerScreenView.qml"));

PlayerPreparation::PlayerPreparation(QObject *parent) : QObject(parent) {
    // Single-shot, so if the pictures never come to rest, prepare runs once after the interval and
    // is not repeated.
    m_fallback.setSingleShot(true);
    m_fallback.setInterval(kFallbackMs);
    connect(&m_fallback, &QTimer::timeout, this, &PlayerPreparation::prepare);
}

void PlayerPreparation::prepareWhenIdle(QQuickWindow *window) {
    // exchange both sets the flag and reports the old value, so only the first call keeps its
    // window and starts the timer.
    if (std::exchange(m_asked, true))
        return;
    m_window = window;
    m_fallback.start();
}

void PlayerPreparation::picturesAtRest() {
    // Before prepareWhenIdle has been called (or prepare has run), resting pictures start nothing.
    if (m_asked)
        prepare();
}

void PlayerPreparation::prepare() {
    // Marks the work as asked for, so a later prepareWhenIdle returns early and no longer starts
    // the timer; stopping the timer keeps a call from picturesAtRest from being followed by a
    // second one from the timeout.
    m_asked = true;
    m_fallback.stop();
    // Any second call, from the timer, from picturesAtRest or directly, returns here.
    if (std::exchange(m_prepared, true))
        return;
    VLCInstance::prepare();
    // An object not made by a QML engine prepares only the libVLC instance, and still emits
    // prepared.
    if (QQmlEngine *engine = qmlEngine(this)) {
        // Kept as a child of this object, so the compiled page stays in the engine's cache for as
        // long as this object lives.
        m_screen = new QQmlComponent(engine, kScreenPage, QQmlComponent::Asynchronous, this);
        if (m_window) {
            // A picture that joins the window and goes at once: what is done once per run is done now.
            QQmlComponent picture(engine);
            picture.setData("import QtMultimedia\nVideoOutput { visible: false }\n",
                            QUrl(QStringLiteral("qrc:/Tavio/PlayerPreparation.qml")));
            if (auto *item = qobject_cast<QQuickItem *>(picture.create())) {
                // Parenting it into the window's content is what makes the window set up the video
                // output; deleteLater then removes it on a later turn of the event loop.
                item->setParentItem(m_window->contentItem());
                item->deleteLater();
            }
        }
    }
    Q_EMIT prepared();
}

} // namespace tavio
