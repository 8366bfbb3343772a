/*
 * Answers the application's lifecycle. Construction binds the activation tasks to the services
 * held in AppData. didFinishLaunching hands the Trakt, Fanart and TMDB clients their credentials.
 * Each activation starts the tasks through track, which keeps every subscription in a map keyed by
 * a counter and erases it on a later turn once the task completes. Termination flushes posted
 * events and waits, until the deadline, for the watch history to close. A release that is newer
 * than the running version raises a notice on the window's alerts.
 */
#include "Tavio_tvOS/core/AppDelegate.h"

#include "Tavio_tvOS/core/AlertPresenter.h"
#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/CoreLog.h"
#include "Tavio_tvOS/core/Localization.h"
#include "Tavio_tvOS/core/Log.h"
#include "Tavio_tvOS/core/MobileProvision.h"
#include "fanart_client/FanartClient.h"
#include "platform/AppInfo.h"
#include "platform/Config.h"

#include <QCoreApplication>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tavio {

// The Services are filled in the body because servicesOf needs the AppData that only the delegated
// constructor has stored.
AppDelegate::AppDelegate(QObject *parent) : AppDelegate(std::make_shared<AppData>(TraktManager::shared()), {}, parent) {
    m_services = servicesOf(m_appData);
}

AppDelegate::AppDelegate(std::shared_ptr<AppData> appData, Services services, QObject *parent)
    : QObject(parent), m_appData(std::move(appData)), m_services(std::move(services)) {}

AppDelegate::~AppDelegate() = default;

AppDelegate::Services AppDelegate::servicesOf(const std::shared_ptr<AppData> &appData) {
    Services services;
    services.trakt = appData->traktManager;
    // The reconnect task holds the facade weakly. Once the facade is gone, the task returns
    // platform::Empty<bool>() instead of reconnecting.
    const std::weak_ptr<WSKit::WebshareService> webshare = appData->webshare;
    services.webshareReconnect = [webshare] {
        if (const auto service = webshare.lock())
            return service->connectWithExistingData();
        return platform::Empty<bool>();
    };
    // The usage report and release check capture their services strongly, so these stay alive as
    // long as a copy of Services does.
    const std::shared_ptr<ServiceTavio> tavioService = appData->tavioService;
    services.usageReport = [tavioService] { return tavioService->postData(); };
    const std::shared_ptr<ServiceGitLab> gitLab = appData->gitLabService;
    services.latestRelease = [gitLab] {
        return gitLab->getLatestRelease().map([](const GitLabRelease &release) {
            // Builds the log-only text from every field of the release; upcomingRelease is written
            // as true or false.
            const QString text =
                u"GitLabRelease(name: \"%1\", tagName: \"%2\", description: \"%3\", createdAt: \"%4\", "
                u"releasedAt: \"%5\", upcomingRelease: %6)"_s.arg(
                    release.name, release.tagName, release.welcomeDescription, release.createdAt, release.releasedAt,
                    release.upcomingRelease ? u"true"_s : u"false"_s);
            return ReleaseInfo{release.name, release.welcomeDescription, text};
        });
    };
    return services;
}

bool AppDelegate::didFinishLaunching() {
    TraktManaging::OAuthClient client;
    client.clientId = platform::Config::secret(u"traktClientId"_s);
    client.clientSecret = platform::Config::secret(u"traktClientSecret"_s);
    client.redirectURI = u"mireltrakt://auth/trakt"_s;
    client.staging = false;
    if (m_services.trakt)
        m_services.trakt->setOAuthClient(client);
    const QString fanartKey = platform::Config::secret(u"fanartApiKey"_s);
    FanArtKit::FanartClient::shared().setApiKey(fanartKey.isEmpty() ? std::nullopt : std::optional(fanartKey));
    const QString tmdbKey = platform::Config::secret(u"tmdbApiKey"_s);
    TMDBClient::shared().setApiKey(tmdbKey.isEmpty() ? std::nullopt : std::optional(tmdbKey));
    return true;
}

template <class T>
void AppDelegate::track(const platform::Publisher<T> &publisher, std::function<void(const T &)> onValue,
                        std::function<void(const platform::Error &)> onFailure) {
    // The counter gives each task its own key in the map, even while earlier tasks are still
    // running.
    const quint64 id = m_nextTask++;
    QPointer<AppDelegate> weak(this);
    // The handle goes as soon as the task ends, on a later turn so that it is not destroyed inside
    // its own callback.
    auto drop = [weak, id] {
        QTimer::singleShot(0, [weak, id] {
            if (weak)
                weak->m_cancelables.erase(id);
        });
    };
    // In C++17 the right side of an assignment runs before m_cancelables[id] is evaluated. If the
    // publisher completes synchronously inside sink, an immediate erase would come before the
    // handle is stored, and the handle would then stay in the map. Posting the erase for a later
    // turn makes it run after the handle is stored.
    m_cancelables.emplace(id, platform::AnyCancellable());
    m_cancelables[id] = publisher.sink(
        [onFailure, drop](const platform::Completion &completion) {
            // The failure callback runs only when the completion carries an error; the entry is
            // dropped on both success and failure.
            if (completion.error && onFailure)
                onFailure(*completion.error);
            drop();
        },
        [onValue](T value) {
            if (onValue)
                onValue(value);
        });
}

void AppDelegate::refreshTrakt() {
    const std::shared_ptr<TraktManaging> trakt = m_services.trakt;
    if (!trakt || !trakt->isSignedIn())
        return;
    const TraktManaging::RefreshState state = trakt->refreshState();
    // A refresh starts only for the refreshTokens or expiredTokens state. Any other state, or a
    // client that is not signed in, is left alone, and a failure is only logged.
    if (state != TraktManaging::RefreshState::refreshTokens && state != TraktManaging::RefreshState::expiredTokens)
        return;
    trakt->checkToRefresh([](const std::optional<platform::Error> &error) {
        if (error)
            Log::write(u"applicationDidBecomeActive Trakt token refresh failed: "_s + error->description());
    });
}

void AppDelegate::applicationDidBecomeActive() {
    Log::clearOldLogs();
    refreshTrakt();
    if (m_services.usageReport)
        track<bool>(m_services.usageReport(), {}, [](const platform::Error &error) {
            Log::write(u"applicationDidBecomeActive tavioService failure. Reason: "_s + error.description());
        });
    if (m_services.webshareReconnect)
        track<bool>(m_services.webshareReconnect(), {}, {});
    if (m_services.latestRelease) {
        QPointer<AppDelegate> weak(this);
        track<ReleaseInfo>(
            m_services.latestRelease(),
            [weak](const ReleaseInfo &release) {
                Log::write(u"Last released: "_s + release.debugDescription);
                if (weak)
                    weak->presentReleaseNotice(release.name, release.welcomeDescription);
            },
            [](const platform::Error &error) {
                Log::write(u"applicationDidBecomeActive getReleses failed: "_s + error.description());
            });
    }
}

bool AppDelegate::applicationWillTerminate(QDeadlineTimer deadline, bool *saveLost) {
    // Cleared first, so that each early return below reports that no save was lost.
    if (saveLost)
        *saveLost = false;
    // What the loop's last turn posted (a stopped play's position on its way to the history) is
    // delivered first: after the loop nothing else would deliver it.
    QCoreApplication::sendPostedEvents();
    // Without a store, or with a store already closed, there is nothing to wait for and the quit
    // proceeds at once.
    if (!m_appData || !m_appData->coreDataService)
        return true;
    WatchedStore &history = m_appData->coreDataService->container();
    if (!history.isOpen())
        return true;
    std::optional<WatchedStoreError> unwritten;
    // closeWithin is false when the deadline comes first. It sets unwritten when a save handed to
    // the history did not reach the file.
    const bool closed = history.closeWithin(deadline, &unwritten);
    // A close that ran out of time after every save was committed loses nothing: the saves are in the
    // journal, which SQLite takes into the file at the next open.
    if (saveLost)
        *saveLost = unwritten.has_value();
    if (unwritten)
        qCWarning(lcCore).noquote() << "[CORE-DATA] Quitting with a save not written: " + unwritten->description();
    else if (!closed)
        qCWarning(lcCore).noquote() << "[CORE-DATA] Quitting before the watch history's file is closed; every save "
                                       "is in its journal, which the next start takes in";
    return closed;
}

bool AppDelegate::openUrl(const QUrl &url) {
    // A query or user info may carry a token: they stay out of the log.
    Log::write(u"Will open URL from Top Shelf. URL: "_s +
               url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString());
    // The URL is only logged; every request is refused.
    return false;
}

QString AppDelegate::releaseNoticeMessage(const QString &shortVersion, const QString &releaseName,
                                          const QString &releaseDescription, bool isMakersBuild,
                                          const QUrl &downloadFolder) {
    QString description = releaseDescription;
    // Blank lines in the release text collapse. For example, "Fixes\n\nSpeed" becomes
    // "Fixes\nSpeed". The localized template then takes the running version as %1 and the release
    // name as %2.
    description.replace(u"\n\n"_s, u"\n"_s);
    QString message =
        localized(Resource::Text::new_version_messsage).arg(shortVersion, releaseName) + u'\n' + description;
    // An empty QUrl is invalid, so the folder line is added only for a maker build that has a file
    // server configured.
    if (isMakersBuild && downloadFolder.isValid())
        message += u"\n "_s + downloadFolder.toString();
    return message;
}

void AppDelegate::presentReleaseNotice(const QString &releaseName, const QString &releaseDescription) {
    if (!m_window)
        return;
    const std::optional<QString> shortVersion = platform::AppInfo::string(u"CFBundleShortVersionString"_s);
    if (!shortVersion)
        return;
    // For example, with running version "2.3", a release named "Tavio 2.3" shows nothing, while
    // "Tavio 2.4" raises the notice.
    if (releaseName.contains(*shortVersion))
        return;
    const std::optional<MobileProvision> profile = MobileProvision::read();
    // A build counts as a maker build only when a provisioning profile can be read and its team
    // identifier equals kMakerTeamIdentifier.
    const bool isMakersBuild = profile && profile->entitlements.identifier == QLatin1String(kMakerTeamIdentifier);
    QUrl downloadFolder;
    const QUrl fileServer = platform::Config::serviceBase(u"fileserver"_s);
    if (!fileServer.isEmpty()) {
        downloadFolder.setScheme(u"http"_s);
        downloadFolder.setHost(fileServer.host());
        // A plain host's own port belongs to the address; a secure host's port is not the plain one.
        if (fileServer.scheme() == u"http"_s)
            downloadFolder.setPort(fileServer.port());
        downloadFolder.setPath(u"/MEDIA/ATV_Mirel/"_s);
    }
    const QString message =
        releaseNoticeMessage(*shortVersion, releaseName, releaseDescription, isMakersBuild, downloadFolder);
    // The single Cancel-styled button has no handler, so pressing it only dismisses. The notice
    // waits for the settled main screen so that it takes no key meant for something else.
    AlertPresenter::AlertAction close{
        localized(Resource::Text::button_continue), AlertPresenter::ActionStyle::Cancel, {}};
    m_window->presentAlert(localized(Resource::Text::new_version), message, {close},
                           AlertPresenter::Moment::onSettledMainScreen);
}

} // namespace tavio
