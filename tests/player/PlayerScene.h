#pragma once

#include "Tavio_tvOS/player/VLCPlayerScreenViewModel.h"
#include "tests/tools/Patience.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace playertest {

// How long a shown player window may take to become active. It becomes active when the main thread
// reads the X server's focus event, after making the screen and its first frame and starting the
// player, which on a machine loaded with other work takes seconds.
inline constexpr int kWindowActivationMs = 30000;

// What the app does once home shows titles and their pictures are at rest: the player made ready in
// `engine` for `window`.
inline bool preparePlayer(QQmlEngine &engine, QQuickWindow *window) {
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Tavio\nQtObject { required property var window\n"
                      "Component.onCompleted: { PlayerPreparation.prepareWhenIdle(window)\n"
                      "PlayerPreparation.picturesAtRest() } }\n",
                      QUrl(QStringLiteral("qrc:/player-test/Prepare.qml")));
    std::unique_ptr<QObject> object(
        component.createWithInitialProperties({{QStringLiteral("window"), QVariant::fromValue(window)}}));
    if (!object)
        qWarning().noquote() << component.errorString();
    return object != nullptr;
}

// The app's one engine and its shown window, the player prepared in them as at home.
class PreparedWindow {
public:
    explicit PreparedWindow(QSize size) {
        engine.addImportPath(QStringLiteral("qrc:/")); // where the module's qmldir lies
        window.resize(size);
        window.show();
    }
    // Whether the window showed and the preparation started.
    bool open() {
        return QTest::qWaitForWindowExposed(&window, tavio::test::kPatienceMs) && preparePlayer(engine, &window);
    }

    QQmlEngine engine;
    QQuickWindow window;
};

// The title page's trailer cover over all of `window`: a route view that owns the trailer screens it
// shows. It shows the trailer of its `trailer` property; an empty URL closes it. Null when it cannot
// be made.
inline std::unique_ptr<QQuickItem> trailerCover(QQmlEngine &engine, QQuickWindow &window) {
    QQmlComponent cover(&engine);
    cover.setData("import QtQuick\nimport Tavio\nItem { property url trailer\n"
                  "RouteView { anchors.fill: parent; ownsScreen: true\n"
                  "screen: trailer.toString() !== \"\" ? Routes.trailerPlayer(trailer) : null } }\n",
                  QUrl(QStringLiteral("qrc:/player-test/TrailerCover.qml")));
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(cover.create()));
    if (!item) {
        qWarning().noquote() << cover.errorString();
        return nullptr;
    }
    item->setParentItem(window.contentItem());
    item->setSize(window.size());
    return item;
}

// A screen of the app's QML module in a window of its own, holding the keyboard focus.
class PlayerScene {
public:
    // The player screen of `viewModel`.
    PlayerScene(tavio::VLCPlayerScreenViewModel *viewModel, QSize size)
        : PlayerScene("VLCPlayerScreenView", {{QStringLiteral("viewModel"), QVariant::fromValue(viewModel)}}, size) {}

    // Any screen of the module, made with its required properties, in its own engine or in `engine`
    // (one that has made screens before, as the app's one engine has).
    PlayerScene(const QByteArray &type, const QVariantMap &properties, QSize size, QQmlEngine *engine = nullptr) {
        m_window.resize(size);
        if (!engine) {
            m_engine = std::make_unique<QQmlEngine>();
            m_engine->addImportPath(QStringLiteral("qrc:/")); // where the module's qmldir lies
            engine = m_engine.get();
        }
        QQmlComponent component(engine);
        // A qrc base URL makes the component load at once.
        component.setData("import Tavio\n" + type + " {}\n", QUrl(QStringLiteral("qrc:/player-test/Scene.qml")));
        if (!component.isReady()) {
            qWarning().noquote() << component.errorString();
            return;
        }
        m_root.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties)));
        if (!m_root) {
            qWarning() << component.errorString();
            return;
        }
        m_root->setParentItem(m_window.contentItem());
        m_root->setSize(QSizeF(size));
        m_root->setFocus(true);
    }
    ~PlayerScene() { m_root.reset(); }

    bool isLoaded() const { return m_root != nullptr; }
    QQuickWindow &window() { return m_window; }
    QQuickItem *root() const { return m_root.get(); }
    // The item of the screen with this objectName.
    QQuickItem *item(const char *objectName) const {
        return m_root ? m_root->findChild<QQuickItem *>(QLatin1String(objectName)) : nullptr;
    }
    // Takes the screen away, as closing its page does.
    void remove() { m_root.reset(); }

private:
    std::unique_ptr<QQmlEngine> m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_root;
};

} // namespace playertest
