#pragma once

#include "Tavio_tvOS/core/DependencyManager.h"
#include "Tavio_tvOS/core/InterfaceConfiguration.h"
#include "Tavio_tvOS/views/ActivityOverlayView.h"
#include "platform/Publisher.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavio {

// The state every screen shares: the activity overlay above everything, whether the viewer is logged
// in to Webshare, and the two configurations. One instance, built by the root screen.
// QML reads isLoggedIn, activityOverlayLoading, activityOverlayText and the configurations.
class AppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shared state is built by the root screen.")
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn WRITE setIsLoggedIn NOTIFY isLoggedInChanged)
    Q_PROPERTY(bool activityOverlayLoading READ activityOverlayLoading NOTIFY activityOverlayStateChanged)
    Q_PROPERTY(QString activityOverlayText READ activityOverlayText NOTIFY activityOverlayStateChanged)
    Q_PROPERTY(tavio::InterfaceConfiguration *interfaceConfiguration READ interfaceConfiguration CONSTANT)
    Q_PROPERTY(tavio::SubtitlesConfiguration *subtitlesConfiguration READ subtitlesConfiguration CONSTANT)

public:
    // The configurations stay owned by the caller and must outlive the state.
    AppState(ActivityOverlayView::OverlayState activityOverlayState, bool isLoggedIn,
             InterfaceConfiguration *interfaceConfiguration, SubtitlesConfiguration *subtitlesConfiguration,
             QObject *parent = nullptr);

    ActivityOverlayView::OverlayState activityOverlayState() const { return m_activityOverlayState; }
    void setActivityOverlayState(const ActivityOverlayView::OverlayState &state);
    bool activityOverlayLoading() const { return m_activityOverlayState.isLoading(); }
    QString activityOverlayText() const { return m_activityOverlayState.text; }

    bool isLoggedIn() const { return m_isLoggedIn; }
    void setIsLoggedIn(bool value);

    InterfaceConfiguration *interfaceConfiguration() const { return m_interfaceConfiguration; }
    SubtitlesConfiguration *subtitlesConfiguration() const { return m_subtitlesConfiguration; }

    platform::CancellableSet cancelables;

Q_SIGNALS:
    void activityOverlayStateChanged();
    void isLoggedInChanged();

private:
    ActivityOverlayView::OverlayState m_activityOverlayState;
    bool m_isLoggedIn;
    InterfaceConfiguration *m_interfaceConfiguration;
    SubtitlesConfiguration *m_subtitlesConfiguration;
};

} // namespace tavio

TAVIO_INJECTABLE(tavio::AppState, "Tavio_tvOS.AppState")
