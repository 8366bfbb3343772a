#include "Tavio_tvOS/player/PlayerPreparation.h"

#include "Tavio_tvOS/core/Route.h"
#include "Tavio_tvOS/player/VLCInstance.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>

#include <utility>

namespace tavio {

namespace {
// Home's first pictures and pages come meanwhile; no viewer picks a title this fast.
constexpr int kSettleMs = 1000;
} // namespace

void PlayerPreparation::prepareWhenIdle(QQuickWindow *window) {
    if (std::exchange(m_asked, true))
        return;
    m_window = window;
    QTimer::singleShot(kSettleMs, this, &PlayerPreparation::prepare);
}

void PlayerPreparation::prepare() {
    m_asked = true;
    VLCInstance::prepare();
    QQmlEngine *engine = qmlEngine(this);
    if (!engine || m_screen)
        return;
    m_screen = new QQmlComponent(engine, RouteFactory::page(QStringLiteral("VLCPlayerScreenView")),
                                 QQmlComponent::Asynchronous, this);
    if (!m_window)
        return;
    // A picture that joins the window and goes at once: what is done once per run is done now.
    QQmlComponent picture(engine);
    picture.setData("import QtMultimedia\nVideoOutput { visible: false }\n",
                    QUrl(QStringLiteral("qrc:/Tavio/PlayerPreparation.qml")));
    if (auto *item = qobject_cast<QQuickItem *>(picture.create())) {
        item->setParentItem(m_window->contentItem());
        item->deleteLater();
    }
}

} // namespace tavio
