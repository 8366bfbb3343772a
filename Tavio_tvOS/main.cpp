// Entry point: one window, the QML scene of the module "Tavio".
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QUrl>

Q_IMPORT_QML_PLUGIN(TavioPlugin)

int main(int argc, char *argv[]) {
    // Diagnostic lines such as "[CORE-DATA] ..." go through logging categories but are printed as
    // written, without the category in front.
    qSetMessagePattern(QStringLiteral("%{message}"));
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Tavio"));
    QGuiApplication::setApplicationName(QStringLiteral("tavio"));

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/")); // the module "Tavio" is compiled in under qrc:/Tavio
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    // Loaded through the import so the module's own types resolve; a qrc base URL loads synchronously.
    engine.loadData("import Tavio\nMain {}\n", QUrl(QStringLiteral("qrc:/tavio-inline/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}
