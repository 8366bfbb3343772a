#pragma once

// A title page on a tab's navigation stack in a window of its own, for the test and the benchmark
// that drive the page by keys: the fake catalogue's fixture titles, the page opened from its routed
// screen (as the stack's root, or over a page below it), its parts found by object name, the player
// of its cover, the activity overlay over it, a notice coming up over it, and keys sent to the window.

#include "Tavio_tvOS/core/AppState.h"
#include "Tavio_tvOS/core/Remote.h"
#include "Tavio_tvOS/core/Route.h"
#include "Tavio_tvOS/player/VLCPlayerScreenViewModel.h"
#include "platform/Json.h"
#include "tests/fakes/FakeCatalogue.h"
#include "tests/tools/QuickSelect.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>

#include <functional>
#include <memory>

namespace detailtest {

// A catalogue record of a title, as the rows hand it over.
inline MirelKit::VxShow titleOf(const QJsonObject &record) {
    auto media = platform::decodeJson<MirelKit::VxMedia>(QJsonDocument(record).toJson());
    if (!media.ok())
        qFatal("a title record that does not decode");
    return MirelKit::VxShow(media.value());
}

// A title of the fake catalogue's fixture page, as the rows hand it over; `change` edits the
// record's body ("_source") first, where given.
inline MirelKit::VxShow fixtureTitle(const char *id, const std::function<void(QJsonObject &)> &change = {}) {
    const QJsonArray data = QJsonDocument::fromJson(fakes::FakeCatalogue::fixture(QStringLiteral("titles.json")))
                                .object()[u"data"]
                                .toArray();
    for (const auto &value : data) {
        if (value.toObject()[u"_id"].toString() == QLatin1String(id)) {
            QJsonObject record = value.toObject();
            if (change) {
                QJsonObject source = record[u"_source"].toObject();
                change(source);
                record[u"_source"] = source;
            }
            return titleOf(record);
        }
    }
    qFatal("no fixture title %s", id);
}

// A title of the sample run's catalogue, by its name.
inline MirelKit::VxShow sampleTitle(const fakes::SampleCatalogue &sample, const QString &name) {
    for (const QJsonObject &record : sample.records.titles) {
        if (record[u"_source"].toObject()[u"info_labels"].toObject()[u"originaltitle"].toString() == name)
            return titleOf(record);
    }
    qFatal("no sample title %s", qPrintable(name));
}

class TitlePageWindow {
public:
    static constexpr int kTabBarHeight = 150; // the tabs below the top's safe margin

    // A 1920 x 1080 window, shown and asked to be active, and an engine that finds the app's module.
    bool show() {
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1920, 1080);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get(), 20000))
            return false;
        m_window->requestActivate();
        return true;
    }
    // Stack, overlay, window and engine, in that order.
    void reset() {
        m_stack.reset();
        m_overlay.reset();
        m_window.reset();
        m_engine.reset();
    }

    // A new navigation stack below a tab bar's room, as the tab shells place their pages (or, with a
    // `top` of 0, over the whole window, for a screen with the tab bar itself), with `screen` as its
    // root page and the focus; the last one goes.
    bool open(std::unique_ptr<tavio::RoutedScreen> screen, int top = kTabBarHeight) {
        m_stack.reset();
        if (!screen)
            return false;
        QQmlComponent component(m_engine.get());
        component.setData("import Tavio\nNavigationStack {}\n", QUrl(QStringLiteral("qrc:/detail-test/Tab.qml")));
        if (!component.isReady()) {
            qWarning().noquote() << component.errorString();
            return false;
        }
        QQmlEngine::setObjectOwnership(screen.get(), QQmlEngine::JavaScriptOwnership);
        m_stack.reset(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{QStringLiteral("root"), QVariant::fromValue(screen.release())}})));
        if (!m_stack)
            return false;
        m_stack->setParentItem(m_window->contentItem());
        m_stack->setY(top);
        m_stack->setSize(QSizeF(m_window->width(), m_window->height() - top));
        m_stack->forceActiveFocus();
        return true;
    }
    // Like open(), with `screen` pushed over an empty root page, as a title is opened from the home
    // rows: Menu that the page leaves to its stack goes back to that page.
    bool openAbove(std::unique_ptr<tavio::RoutedScreen> screen) {
        if (!screen || !open(std::make_unique<tavio::RoutedScreen>(
                           QStringLiteral("home"), tavio::RouteFactory::page(QStringLiteral("EmptyRouteView")), nullptr,
                           QVariantMap{{QStringLiteral("routeName"), QStringLiteral("home")}})))
            return false;
        QQmlEngine::setObjectOwnership(screen.get(), QQmlEngine::JavaScriptOwnership);
        return QMetaObject::invokeMethod(m_stack.get(), "open",
                                         Q_ARG(QVariant, QVariant::fromValue<QObject *>(screen.release())));
    }
    void close() { m_stack.reset(); }

    // The app's activity overlay over the whole window, fed by `state` as the root screen feeds it.
    bool showActivityOverlay(tavio::AppState &state) {
        QQmlComponent component(m_engine.get());
        component.setData("import Tavio\nActivityOverlayView {}\n",
                          QUrl(QStringLiteral("qrc:/detail-test/Overlay.qml")));
        m_overlay.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!m_overlay) {
            qWarning().noquote() << component.errorString();
            return false;
        }
        m_overlay->setObjectName(QStringLiteral("activityOverlay"));
        m_overlay->setParentItem(m_window->contentItem());
        m_overlay->setZ(1000);
        m_overlay->setSize(m_window->size());
        const auto follow = [overlay = m_overlay.get(), &state] {
            overlay->setProperty("loading", state.activityOverlayLoading());
            overlay->setProperty("text", state.activityOverlayText());
        };
        QObject::connect(&state, &tavio::AppState::activityOverlayStateChanged, m_overlay.get(), follow);
        follow();
        return true;
    }

    // A notice that comes up on its own over the window, as the root screen shows the app's update
    // notice (keys ignored for its first moments); open and holding the focus once `opened` is true.
    // Without `onItsOwn`, an alert that answers the viewer (its keys act at once).
    std::unique_ptr<QObject> raiseNotice(bool onItsOwn = true) {
        QQmlComponent component(m_engine.get());
        component.setData(QByteArray("import Tavio\nAlertDialog { comesOnItsOwn: ") + (onItsOwn ? "true" : "false") +
                              "; title: \"New version\"; message: \"2.2 is out.\"; buttonTitles: [\"Continue\"] }\n",
                          QUrl(QStringLiteral("qrc:/detail-test/Notice.qml")));
        std::unique_ptr<QObject> notice(component.createWithInitialProperties(
            {{QStringLiteral("parent"), QVariant::fromValue<QObject *>(m_window->contentItem())}}));
        if (!notice) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        QMetaObject::invokeMethod(notice.get(), "show");
        return notice;
    }

    QQuickWindow *window() const { return m_window.get(); }
    QQuickItem *stack() const { return m_stack.get(); }

    // The object of that name, through both the object and the item trees: the sheet and the covers
    // are popups whose content lives on the window's overlay.
    QObject *object(const char *name) const {
        QList<QObject *> queue{m_stack.get(), m_window->contentItem()};
        QSet<QObject *> seen;
        while (!queue.isEmpty()) {
            QObject *o = queue.takeFirst();
            if (!o || seen.contains(o))
                continue;
            seen.insert(o);
            if (o->objectName() == QLatin1String(name))
                return o;
            queue.append(o->children());
            if (auto *i = qobject_cast<QQuickItem *>(o)) {
                for (QQuickItem *child : i->childItems())
                    queue.append(child);
            }
        }
        return nullptr;
    }
    QQuickItem *item(const char *name) const { return qobject_cast<QQuickItem *>(object(name)); }
    bool opened(const char *popup) const {
        const QObject *o = object(popup);
        return o && o->property("opened").toBool();
    }
    // The player of the open player cover; none while it is closed.
    tavio::VLCMediaPlayer *player() const {
        QObject *cover = object("playerCover");
        if (!cover || !cover->property("opened").toBool())
            return nullptr;
        auto *model =
            qobject_cast<tavio::VLCPlayerScreenViewModel *>(cover->property("screenModel").value<QObject *>());
        return model ? model->control()->player() : nullptr;
    }

    // A key clicked in the window, made active first (keys go to the active window only); false
    // when it did not become active. Select is a quick click however busy the machine (an episode
    // would otherwise open its menu, see QuickSelect.h).
    bool press(Qt::Key key) {
        if (!m_window->isActive()) {
            m_window->requestActivate();
            // Activation waits for the main thread to read the X server's focus event: seconds on a busy machine.
            if (!QTest::qWaitForWindowActive(m_window.get(), 30000))
                return false;
        }
        if (tavio::Remote::intentOf(key) != tavio::Remote::Select) {
            QTest::keyClick(m_window.get(), key);
            return true;
        }
        tavio::test::quickClick(m_window.get(), key);
        return true;
    }

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_stack;
    std::unique_ptr<QQuickItem> m_overlay;
};

} // namespace detailtest
