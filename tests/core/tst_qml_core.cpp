// QML checks of the core's singletons and shared components: the QML files in qml/ run against the
// module "Tavio" exactly as the app ships it.
#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/AppState.h"
#include "Tavio_tvOS/core/Localization.h"
#include "Tavio_tvOS/core/LoginScreenViewModel.h"
#include "platform/Config.h"
#include "tests/tools/QmlPatience.h"

#include <QKeyEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(TavioPlugin)

// Keys that Qt gives no key, as the window system sends them.
class NativeKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // A press and a release of the key with that native virtual key (X's keysym).
    Q_INVOKABLE void click(QWindow *window, quint32 nativeVirtualKey) const {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, 0, Qt::NoModifier, 0, nativeVirtualKey, 0);
            QCoreApplication::sendEvent(window, &event);
        }
    }
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() { tavio::StringTable::setLocalization(QStringLiteral("en")); }
    void qmlEngineAvailable(QQmlEngine *engine) {
        engine->addImportPath(QStringLiteral("qrc:/"));
        tavio::test::exposePatience(engine);
        // The login screen's model over a Webshare host that refuses at once (nothing listens on
        // port 9 of this machine).
        platform::Config::setForTesting(QStringLiteral("services/webshare"), QStringLiteral("http://127.0.0.1:9"));
        m_store = std::make_unique<tavio::SettingStore>();
        auto *configuration = new tavio::InterfaceConfiguration(*m_store);
        auto *subtitles = new tavio::SubtitlesConfiguration;
        m_state = std::make_shared<tavio::AppState>(tavio::ActivityOverlayView::OverlayState::hide(), false,
                                                    configuration, subtitles);
        configuration->setParent(m_state.get());
        subtitles->setParent(m_state.get());
        tavio::Resolver::shared().add(m_state);
        tavio::Resolver::shared().add(std::make_shared<WSKit::WebshareService>());
        engine->rootContext()->setContextProperty(QStringLiteral("testAppState"), m_state.get());
        engine->rootContext()->setContextProperty(QStringLiteral("nativeKeys"), new NativeKeys(engine));
        engine->rootContext()->setContextProperty(QStringLiteral("testLoginModel"),
                                                  new tavio::LoginScreenViewModel(engine));
    }

private:
    std::unique_ptr<tavio::SettingStore> m_store;
    std::shared_ptr<tavio::AppState> m_state;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_qml_core, Setup)

#include "tst_qml_core.moc"
