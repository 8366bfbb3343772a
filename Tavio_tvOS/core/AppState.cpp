/*
 * Holds the state that the screens share: the activity overlay, the login flag and the two
 * configurations, which the caller owns. Each setter emits its signal only when the value actually
 * changes.
 */
#include "Tavio_tvOS/core/AppState.h"

#include "Tavio_tvOS/core/InterfaceConfiguration.h"

namespace tavio {

AppState::AppState(ActivityOverlayView::OverlayState activityOverlayState, bool isLoggedIn,
                   InterfaceConfiguration *interfaceConfiguration, SubtitlesConfiguration *subtitlesConfiguration,
                   QObject *parent)
    : QObject(parent), m_activityOverlayState(std::move(activityOverlayState)), m_isLoggedIn(isLoggedIn),
      m_interfaceConfiguration(interfaceConfiguration), m_subtitlesConfiguration(subtitlesConfiguration) {}

// Equal states are ignored, so QML bindings are not re-evaluated. The one signal refreshes both
// activityOverlayLoading and activityOverlayText.
void AppState::setActivityOverlayState(const ActivityOverlayView::OverlayState &state) {
    if (state == m_activityOverlayState)
        return;
    m_activityOverlayState = state;
    Q_EMIT activityOverlayStateChanged();
}

void AppState::setIsLoggedIn(bool value) {
    if (value == m_isLoggedIn)
        return;
    m_isLoggedIn = value;
    Q_EMIT isLoggedInChanged();
}

} // namespace tavio
