// Entry point: builds the service container once, then the root screen in one window.
#include "Tavio_tvOS/browse/HomeRowsPreload.h"
#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/AppDelegate.h"
#include "Tavio_tvOS/core/LaunchPicture.h"
#include "Tavio_tvOS/core/RootScreenViewModel.h"
#include "Tavio_tvOS/core/Theme.h"
#include "Tavio_tvOS/player/PlaybackMemory.h"
#include "Tavio_tvOS/watch_history/WatchedStore.h"
#include "Tavio_tvOS/watch_history/WatchedStoreLock.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickWindow>
#include <QUrl>

#include <cstdio>
#include <utility>

Q_IMPORT_QML_PLUGIN(TavioPlugin)

int main(int argc, char *argv[]) {
    tavio::PlaybackMemory::limitHeaps();
    // Diagnostic lines such as "[CORE-DATA] ..." go through logging categories but are printed as
    // written, without the category in front.
    qSetMessagePattern(QStringLiteral("%{message}"));
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Tavio"));
    QGuiApplication::setApplicationName(QStringLiteral("tavio"));
    const QStringList arguments = QGuiApplication::arguments();

    // One instance owns the viewer's data: a second start on the same data says so and ends.
    tavio::WatchedStoreLock historyLock(tavio::WatchedStore::defaultPath());
    if (historyLock.tryLock() == tavio::WatchedStoreLock::Outcome::HeldElsewhere) {
        std::fprintf(stderr, "Tavio is already running (process %lld) with this watch history; this start ends.\n",
                     static_cast<long long>(historyLock.holder()));
        return 1;
    }

    // The launch picture is drawn on a worker while the services and screens are built.
    tavio::LaunchPicture::prepare(tavio::Theme::image(tavio::Resource::Image::launchImage), QSize(1920, 1080));
    // The home rows the app opens on (logged in, the movies tab) ask for their first pages now: the
    // answers come while the services and screens are built.
    auto homeRowsPreload = std::make_shared<tavio::HomeRowsPreload>(MirelKit::VxFilterType::movie);
    tavio::AppDelegate delegate;
    delegate.didFinishLaunching();
    // A URL given on the command line is a request to open it, as a launcher's shortcut would make:
    // it is only logged and refused.
    for (const QString &argument : arguments.mid(1)) {
        if (argument.contains(QStringLiteral("://")))
            delegate.openUrl(QUrl(argument));
    }
    delegate.appData()->homeRowsPreload = std::move(homeRowsPreload);
    tavio::RootScreenViewModel rootModel(delegate.appData());
    delegate.setWindow(rootModel.alerts());

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/")); // the module "Tavio" is compiled in under qrc:/Tavio
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.setInitialProperties({{QStringLiteral("rootModel"), QVariant::fromValue(&rootModel)}});
    // Loaded through the import so the module's own types resolve; a qrc base URL loads synchronously.
    engine.loadData("import Tavio\nMain {}\n", QUrl(QStringLiteral("qrc:/tavio-inline/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (window && (arguments.contains(QStringLiteral("--fullscreen")) || qEnvironmentVariableIsSet("TAVIO_FULLSCREEN")))
        window->showFullScreen();
    // The start-up benchmarks measure the screens themselves: no launch picture in front of them.
    if (window && arguments.contains(QStringLiteral("--no-launch-hold"))) {
        if (QObject *launch = window->findChild<QObject *>(QStringLiteral("launchOverlay"))) {
            launch->setProperty("duration", 0);
            launch->setProperty("isVisible", false);
        }
    }

    // The start-up benchmark: say when the first frame is on screen, then leave.
    if (window && arguments.contains(QStringLiteral("--exit-after-first-frame"))) {
        QObject::connect(
            window, &QQuickWindow::frameSwapped, &app,
            [] {
                static bool told = false;
                if (std::exchange(told, true))
                    return;
                std::fputs("first-frame\n", stdout);
                std::fflush(stdout);
                QCoreApplication::quit();
            },
            Qt::QueuedConnection);
    }

    // "Becomes active" is the application's active state; each activation runs the tasks again.
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &delegate, [&delegate](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            delegate.applicationDidBecomeActive();
    });
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        delegate.applicationDidBecomeActive();
    return QGuiApplication::exec();
}
