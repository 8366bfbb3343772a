// Entry point: builds the service container once, then the root screen in one window.
#include "Tavio_tvOS/browse/HomeRowsPreload.h"
#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/AppDelegate.h"
#include "Tavio_tvOS/core/InstanceBeacon.h"
#include "Tavio_tvOS/core/LaunchPicture.h"
#include "Tavio_tvOS/core/QuitSignals.h"
#include "Tavio_tvOS/core/RootScreenViewModel.h"
#include "Tavio_tvOS/core/Theme.h"
#include "Tavio_tvOS/player/PlaybackMemory.h"
#include "Tavio_tvOS/watch_history/WatchedStore.h"
#include "Tavio_tvOS/watch_history/WatchedStoreLock.h"
#include "platform/ChildProcess.h"
#include "platform/SessionBus.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickWindow>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

Q_IMPORT_QML_PLUGIN(TavioPlugin)

namespace {

// Loads the module's window `type` with the given properties, full screen when asked for; none when it
// could not be made. Loaded through the import so the module's own types resolve; a qrc base URL
// loads synchronously.
QQuickWindow *loadWindow(QQmlApplicationEngine &engine, const QByteArray &type, const QVariantMap &properties,
                         const QStringList &arguments) {
    engine.addImportPath(QStringLiteral("qrc:/")); // the module "Tavio" is compiled in under qrc:/Tavio
    engine.setInitialProperties(properties);
    engine.loadData("import Tavio\n" + type + " {}\n", QUrl(QStringLiteral("qrc:/tavio-inline/%1.qml").arg(type)));
    if (engine.rootObjects().isEmpty())
        return nullptr;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (window && (arguments.contains(QStringLiteral("--fullscreen")) || qEnvironmentVariableIsSet("TAVIO_FULLSCREEN")))
        window->showFullScreen();
    // A window is not given the keys by itself where no window manager runs (a bare X server): it
    // asks for them once it is on screen, windowed or full screen.
    if (window) {
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [window, once] {
                QObject::disconnect(*once);
                window->requestActivate();
            },
            Qt::QueuedConnection);
    }
    return window;
}

// A second start on data another running instance owns: said on standard error and on screen,
// where a TV's viewer sees it; the viewer closes it with Select or Menu and the start ends. Then the
// running instance is asked to come forward: without a window manager the keys went to no window
// when this one closed, and a remote cannot give them back.
int refuseSecondInstance(const tavio::WatchedStoreLock &lock, const QStringList &arguments) {
    const qint64 holder = lock.holder();
    const QString process = holder > 0 ? QStringLiteral(" (process %1)").arg(holder) : QString();
    std::fprintf(stderr, "Tavio is already running%s with this watch history; this start ends.\n", qPrintable(process));
    std::fflush(stderr);
    {
        QQmlApplicationEngine engine;
        const QString message =
            QStringLiteral("Another Tavio%1 is using this watch history. Only one can run at a time, so this one ends.")
                .arg(process);
        if (loadWindow(engine, "AlreadyRunningView", {{QStringLiteral("message"), message}}, arguments))
            QGuiApplication::exec();
    }
    // The window is gone from the screen before the ask, so the focus it leaves is taken after it.
    QGuiApplication::sync();
    if (!tavio::InstanceBeacon(lock.path()).askToComeForward()) {
        std::fputs("The running Tavio did not answer the request to come forward: switch to it yourself.\n", stderr);
        std::fflush(stderr);
    }
    return 1;
}

} // namespace

int main(int argc, char *argv[]) {
    tavio::PlaybackMemory::limitHeaps();
    // Diagnostic lines such as "[CORE-DATA] ..." go through logging categories but are printed as
    // written, without the category in front.
    qSetMessagePattern(QStringLiteral("%{message}"));
    // A session bus that takes connections and gives no usable answer (a stopped or hung bus daemon,
    // a peer that does not speak the protocol) would hold the window from its first item on, where Qt's
    // accessibility bridge connects to it, and the keychain with it: it is left out for the run, before
    // any thread or library reads the environment, and the viewer is told. Where the session has no
    // bus at all, no library starts one either.
    const QString unusableBus = platform::leaveOutUnusableSessionBus();
    if (!unusableBus.isEmpty()) {
        std::fprintf(stderr,
                     "The session bus at %s gave no usable answer within %lld ms: Tavio runs without it, so no "
                     "keyring (Secret Service) can be reached.\n",
                     qPrintable(unusableBus), static_cast<long long>(platform::kBusAnswerWait.count()));
        std::fflush(stderr);
    }
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Tavio"));
    QGuiApplication::setApplicationName(QStringLiteral("tavio"));
    const QStringList arguments = QGuiApplication::arguments();

    // Ctrl+C, the system's stop and a lost terminal quit as a closed window does: nothing is lost.
    tavio::QuitSignals quitSignals;

    // One instance owns the viewer's data: a second start on the same data says so and ends.
    tavio::WatchedStoreLock historyLock(tavio::WatchedStore::defaultPath());
    const tavio::WatchedStoreLock::Outcome lockOutcome = historyLock.tryLock();
    if (lockOutcome == tavio::WatchedStoreLock::Outcome::HeldElsewhere)
        return refuseSecondInstance(historyLock, arguments);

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
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    QQuickWindow *window =
        loadWindow(engine, "Main", {{QStringLiteral("rootModel"), QVariant::fromValue(&rootModel)}}, arguments);
    if (!window)
        return 1;
    // A second start on the same data brings this window forward; only the history's owner listens.
    tavio::InstanceBeacon beacon(historyLock.path());
    if (lockOutcome == tavio::WatchedStoreLock::Outcome::Locked)
        beacon.listen(window);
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
    // What a trailer lookup's extractor leaves behind comes to the app rather than to init, where the
    // lookup's end finds and kills it. Set here, once, after the start-up, so that what the libraries
    // started before it (a session bus, say) stays with init. The price: an orphan of any helper of
    // the app, not only the extractor's, comes here too, and the app reaps only what a lookup's end
    // killed, so one that ends by itself stays a zombie until the app ends.
    platform::becomeSubreaper();
    // Whatever ended the loop (a quit signal, the window closed), the playing title's position was
    // handed to the history as the loop ended; it reaches the file before the process ends.
    // A history that cannot finish in time (a disk that does not answer) is not waited for longer:
    // the process ends at once, without the teardown, which would wait for it again. So does it while a
    // bus holds a connect (QtDBus's own teardown would wait for that without end). A quit that lost
    // a save ends with a failure status either way; one whose saves are all committed does not, even
    // when the file's close ran out of time.
    const int code = QGuiApplication::exec();
    bool saveLost = false;
    const bool closed = delegate.applicationWillTerminate(QDeadlineTimer(tavio::AppDelegate::kQuitWait), &saveLost);
    const int status = tavio::QuitSignals::exitStatus(code, saveLost);
    if (!closed || platform::busWorkRunning()) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
