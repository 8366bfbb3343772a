/*
 * Turns a title's trailer link into a playable stream URL through the extractor and publishes it
 * as playingTrailer. getTrailerURL shows the loading overlay, takes the video id from the link,
 * starts an extractor request and keeps its operation in m_running. The answer reaches this object
 * only through a QPointer, and only while its operation is still listed. cancel and the destructor
 * stop every listed operation and hide the overlay. playTrailer turns a failure into the app's own
 * errorMessage text and a success into playingTrailer.
 */
#include "Tavio_tvOS/detail/TrailerLookup.h"

#include "Tavio_tvOS/core/Localization.h"
#include "Tavio_tvOS/core/Log.h"
#include "Tavio_tvOS/detail/DetailLog.h"
#include "platform/Config.h"

#include <QPointer>

#include <utility>

namespace tavio {

const QString TrailerLookup::kLoadingText = QStringLiteral("Getting trailer video...");

TrailerLookup::TrailerLookup(std::optional<QString> trailer, platform::YouTubeClient &extractor, QObject *parent)
    : QObject(parent), m_trailer(std::move(trailer)), m_extractor(extractor) {}

TrailerLookup::~TrailerLookup() {
    // The destructor emits no signal: it only stops what runs and clears the overlay.
    if (m_running.isEmpty())
        return;
    for (const auto &operation : std::as_const(m_running))
        operation->cancel();
    hideOverlay();
}

std::optional<QString> TrailerLookup::videoId(const QString &trailer) {
    // Only the first "=" counts, so "watch?v=abc&t=5" gives "abc&t=5".
    const qsizetype equals = trailer.indexOf(QLatin1Char('='));
    if (equals < 0)
        return std::nullopt;
    return trailer.mid(equals + 1);
}

void TrailerLookup::hideOverlay() {
    m_appState->setActivityOverlayState(ActivityOverlayView::OverlayState::hide());
}

void TrailerLookup::playTrailer() {
    QPointer<TrailerLookup> weak(this);
    getTrailerURL([weak](const platform::Result<QUrl> &result) {
        if (!weak)
            return;
        weak->hideOverlay();
        if (!result.ok()) {
            // The extractor's own text (a site not reached, a video gone) is for the log; the viewer
            // is told in words of the app's.
            Log::write(QStringLiteral("The trailer could not be loaded: ") + result.error().description());
            weak->setErrorMessage(sharedText(QStringLiteral("trailer_unavailable_message")));
            return;
        }
        weak->m_playingTrailer = result.value();
        Q_EMIT weak->playingTrailerChanged();
    });
}

void TrailerLookup::getTrailerURL(std::function<void(const platform::Result<QUrl> &)> completion) {
    m_appState->setActivityOverlayState(ActivityOverlayView::OverlayState::loading(kLoadingText));
    // With no link, or a link without "=", the overlay is hidden and completion never runs, so no
    // error message is set.
    const std::optional<QString> id = m_trailer ? videoId(*m_trailer) : std::nullopt;
    if (!id) {
        hideOverlay();
        return;
    }
    // The key is the extractor's own setting, set again before each request.
    platform::YouTubeClient::setAPIKey(platform::Config::secret(QStringLiteral("trailerApiKey")));
    QPointer<TrailerLookup> weak(this);
    // The handle sits in a shared slot so the callback, built before getVideo returns the handle,
    // can look itself up in m_running.
    auto operation = std::make_shared<std::shared_ptr<platform::YouTubeOperation>>();
    *operation = m_extractor.getVideo(*id, [weak, operation, completion](std::optional<platform::YouTubeVideo> video,
                                                                         std::optional<platform::Error> error) {
        // A lookup called off may still answer (its answer was on its way): it is not the viewer's anymore.
        if (!weak || !weak->m_running.removeOne(*operation))
            return;
        // Together with the check after append, lookingUpChanged fires once when the first lookup
        // starts and once when the last one ends.
        if (weak->m_running.isEmpty())
            Q_EMIT weak->lookingUpChanged();
        if (error) {
            qCInfo(lcDetail).noquote() << QStringLiteral("Error:  ") + error->description();
            completion(*error);
            return;
        }
        // A missing video or stream URL ends the lookup quietly: the overlay goes, but completion
        // is not called and no error is shown.
        if (!video || !video->streamURL) {
            weak->hideOverlay();
            return;
        }
        // The stream URL is signed: only where it points is printed.
        qCInfo(lcDetail).noquote() << QStringLiteral("VideoURL:  ") + video->streamURL
                                                                          ->adjusted(QUrl::RemoveQuery |
                                                                                     QUrl::RemoveFragment |
                                                                                     QUrl::RemoveUserInfo)
                                                                          .toString();
        completion(*video->streamURL);
    });
    m_running.append(*operation);
    if (m_running.size() == 1)
        Q_EMIT lookingUpChanged();
}

bool TrailerLookup::cancel() {
    if (m_running.isEmpty())
        return false;
    // The list is emptied before the cancels, so any answer that still arrives fails removeOne and
    // is dropped.
    const QList<std::shared_ptr<platform::YouTubeOperation>> running = std::exchange(m_running, {});
    for (const auto &operation : running)
        operation->cancel();
    hideOverlay();
    Q_EMIT lookingUpChanged();
    return true;
}

void TrailerLookup::setErrorMessage(const QString &message) {
    // An unchanged message emits nothing, so clearError with no error showing is a no-op.
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

void TrailerLookup::clearError() {
    setErrorMessage({});
}

void TrailerLookup::dismissTrailer() {
    if (m_playingTrailer.isEmpty())
        return;
    m_playingTrailer.clear();
    Q_EMIT playingTrailerChanged();
}

} // namespace tavio
