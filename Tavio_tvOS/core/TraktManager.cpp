/*
 * Holds the process-wide Trakt and TMDB clients as function-local statics. One file-level mutex
 * guards the TMDB key so it can be read and set from different threads.
 */
#include "Tavio_tvOS/core/TraktManager.h"

#include <QMutex>

namespace tavio {

namespace {
QMutex g_tmdbMutex;
}

std::shared_ptr<TraktManager> TraktManager::shared() {
    static const std::shared_ptr<TraktManager> client = std::make_shared<TraktManager>();
    return client;
}

void TraktManager::checkToRefresh(RefreshCompletion completion) {
    // The failure is reported at once, on the caller's thread, and a null completion is skipped.
    if (completion)
        completion(platform::Error(TraktUnavailableError{}));
}

TMDBClient &TMDBClient::shared() {
    static TMDBClient client;
    return client;
}

std::optional<QString> TMDBClient::apiKey() const {
    QMutexLocker lock(&g_tmdbMutex);
    return m_apiKey;
}

void TMDBClient::setApiKey(const std::optional<QString> &key) {
    QMutexLocker lock(&g_tmdbMutex);
    m_apiKey = key;
}

} // namespace tavio
