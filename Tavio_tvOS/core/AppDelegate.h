#pragma once

#include "Tavio_tvOS/core/AlertPresenter.h"
#include "Tavio_tvOS/core/TraktManager.h"
#include "platform/Publisher.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>

namespace tavio {

class AppData;

// The newest release of the app, as the update notice reads it.
struct ReleaseInfo {
    QString name;
    QString welcomeDescription;
    // Every field, for the log.
    QString debugDescription;
};

// The program's answer to its lifecycle: builds the service container once, configures the outside
// clients when launching finishes, and each time the application becomes active runs, in this order:
// the clean-up of old log files, the Trakt token refresh (when signed in and due), the usage report,
// the Webshare reconnect from the stored login, and the release check with the update notice.
// Failures are only logged. A task's subscription is dropped as soon as it finishes.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    // What the activation tasks talk to. An empty function skips its task (a service not available
    // in this build).
    struct Services {
        std::shared_ptr<TraktManaging> trakt;
        std::function<platform::Publisher<bool>()> usageReport;
        std::function<platform::Publisher<bool>()> webshareReconnect;
        std::function<platform::Publisher<ReleaseInfo>()> latestRelease;
    };

    // With the shared Trakt client and the services of `appData`.
    explicit AppDelegate(QObject *parent = nullptr);
    AppDelegate(std::shared_ptr<AppData> appData, Services services, QObject *parent = nullptr);
    ~AppDelegate() override;

    const std::shared_ptr<AppData> &appData() const { return m_appData; }
    // The activation tasks' collaborators of the real app.
    static Services servicesOf(const std::shared_ptr<AppData> &appData);

    // Launch configuration: the Trakt OAuth client, the Fanart and TMDB keys (from the settings'
    // secrets). Returns true.
    bool didFinishLaunching();
    // Runs the activation tasks.
    void applicationDidBecomeActive();
    // The app is about to end (a quit signal, the window closed, after the main loop): delivers what
    // the loop's last turn posted, then waits, until `deadline`, for every save handed to the watch
    // history to be in the file or to have failed (a kept one is tried again until shortly before the
    // deadline), and closes it, so
    // that the one file holds the whole history. False when the deadline came first: the history's
    // writer is still in the disk, and the process can only end without waiting for it.
    // `saveLost`, when given: whether a save handed to the history is not in its file: one given up
    // for good, one still held up at the deadline, or one the disk did not finish in time. A close
    // cut short after every save was committed loses none.
    bool applicationWillTerminate(QDeadlineTimer deadline = QDeadlineTimer(kQuitWait), bool *saveLost = nullptr);
    // A request to open a URL (as a launcher's shortcut would): logged without its query, refused.
    bool openUrl(const QUrl &url);

    // Where the update notice is shown: the root screen's alerts. None: the notice never shows.
    void setWindow(AlertPresenter *window) { m_window = window; }
    // Shows the update notice unless the running version's text is part of the release's name.
    void presentReleaseNotice(const QString &releaseName, const QString &releaseDescription);
    // The notice's message for the running version (exposed for tests).
    static QString releaseNoticeMessage(const QString &shortVersion, const QString &releaseName,
                                        const QString &releaseDescription, bool isMakersBuild,
                                        const QUrl &downloadFolder);

    // Subscriptions of activation tasks still running.
    std::size_t runningTasks() const { return m_cancelables.size(); }

    // How long a quit waits for the watch history's writer.
    static constexpr std::chrono::seconds kQuitWait{10};

    // The maker's developer team: a build signed for it also shows where to download the new one.
    static constexpr char kMakerTeamIdentifier[] = "TAVIO12345";

private:
    template <class T>
    void track(const platform::Publisher<T> &publisher, std::function<void(const T &)> onValue,
               std::function<void(const platform::Error &)> onFailure);
    void refreshTrakt();

    std::shared_ptr<AppData> m_appData;
    Services m_services;
    QPointer<AlertPresenter> m_window;
    std::map<quint64, platform::AnyCancellable> m_cancelables;
    quint64 m_nextTask = 0;
};

} // namespace tavio
