#pragma once

#include "Tavio_tvOS/player/VLCPlayerScreenViewModel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace playertest {

// The player screen of the app's QML module in a window of its own.
class PlayerScene {
public:
    PlayerScene(tavio::VLCPlayerScreenViewModel *viewModel, QSize size) {
        m_window.resize(size);
        m_engine.addImportPath(QStringLiteral("qrc:/")); // where the module's qmldir lies
        QQmlComponent component(&m_engine);
        // A qrc base URL makes the component load at once.
        component.setData("import Tavio\nVLCPlayerScreenView {}\n", QUrl(QStringLiteral("qrc:/player-test/Scene.qml")));
        if (!component.isReady()) {
            qWarning().noquote() << component.errorString();
            return;
        }
        m_root.reset(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(viewModel)}})));
        if (!m_root) {
            qWarning() << component.errorString();
            return;
        }
        m_root->setParentItem(m_window.contentItem());
        m_root->setSize(QSizeF(size));
    }
    ~PlayerScene() { m_root.reset(); }

    bool isLoaded() const { return m_root != nullptr; }
    QQuickWindow &window() { return m_window; }

private:
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_root;
};

} // namespace playertest
