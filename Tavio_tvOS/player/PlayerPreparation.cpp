#include "Tavio_tvOS/player/PlayerPreparation.h"

#include "Tavio_tvOS/core/Route.h"
#include "Tavio_tvOS/player/VLCInstance.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTimer>
#include <QVideoSink>

namespace tavio {

namespace {
// Home's first pictures and pages come meanwhile; no viewer picks a title this fast.
constexpr int kSettleMs = 1000;
} // namespace

void PlayerPreparation::prepareWhenIdle() {
    if (std::exchange(m_asked, true))
        return;
    QTimer::singleShot(kSettleMs, this, &PlayerPreparation::prepare);
}

void PlayerPreparation::prepare() {
    m_asked = true;
    VLCInstance::prepare();
    {
        // The first video sink of the run starts the media backend (GStreamer) on this thread.
        const QVideoSink sink;
    }
    if (QQmlEngine *engine = qmlEngine(this); engine && !m_screen)
        m_screen = new QQmlComponent(engine, RouteFactory::page(QStringLiteral("VLCPlayerScreenView")),
                                     QQmlComponent::Asynchronous, this);
}

} // namespace tavio
