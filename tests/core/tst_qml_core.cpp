// QML checks of the core's singletons and shared components: the QML files in qml/ run against the
// module "Tavio" exactly as the app ships it.
#include "Tavio_tvOS/core/Localization.h"

#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(TavioPlugin)

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() { tavio::StringTable::setLocalization(QStringLiteral("en")); }
    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/")); }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_qml_core, Setup)

#include "tst_qml_core.moc"
