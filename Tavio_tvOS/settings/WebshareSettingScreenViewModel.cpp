/*
 * Backs the Webshare account screen. The constructor reads the user name and the password flag
 * from the service. loadUser fetches the account data into m_user, and logout always ends at the
 * login screen. Both requests capture a QPointer, so a completion that arrives after the model is
 * gone does nothing, and their subscriptions live in cancelables. A failed logout sets
 * m_loginScreenPending and shows the error; after that, clearError or the destructor sets
 * AppState::isLoggedIn to false.
 */
#include "Tavio_tvOS/settings/WebshareSettingScreenViewModel.h"

#include "Tavio_tvOS/core/AppState.h"
#include "Tavio_tvOS/core/ViewerMessage.h"
#include "WSKit/WebshareService.h"

#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tavio {

WebshareSettingScreenViewModel::WebshareSettingScreenViewModel(std::shared_ptr<AppState> appState,
                                                               std::shared_ptr<WSKit::WebshareService> service,
                                                               QObject *parent)
    : QObject(parent), m_appState(std::move(appState)), m_service(std::move(service)) {
    m_username = m_service->username();
    refreshPasswordStored();
}

WebshareSettingScreenViewModel::~WebshareSettingScreenViewModel() {
    // Gone before its error was closed: the login screen must still follow (on a later turn, never
    // in the middle of tearing screens down).
    if (m_loginScreenPending) {
        // The lambda holds its own shared_ptr to AppState, so the state outlives this model until
        // the queued call runs.
        QTimer::singleShot(0, m_appState.get(), [state = m_appState] { state->setIsLoggedIn(false); });
    }
}

QString WebshareSettingScreenViewModel::errorMessage() const {
    return m_error ? viewerMessage(*m_error) : QString();
}

QString WebshareSettingScreenViewModel::remainingDaysText() const {
    // The days text is shown exactly as Webshare sent it, with no parsing.
    if (m_user && m_user->vip_days)
        return *m_user->vip_days;
    return u"Unknown"_s;
}

void WebshareSettingScreenViewModel::setError(std::optional<platform::Error> error) {
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void WebshareSettingScreenViewModel::clearError() {
    // errorChanged is emitted only when an error was actually set, but a pending move to login
    // happens either way.
    if (m_error)
        setError(std::nullopt);
    if (m_loginScreenPending)
        leaveToLogin();
}

void WebshareSettingScreenViewModel::refreshPasswordStored() {
    const bool stored = m_service->hasPasswordHash();
    // Emits only on a real change, so calling this on every loadUser costs QML nothing.
    if (stored == m_isPasswordStored)
        return;
    m_isPasswordStored = stored;
    Q_EMIT isPasswordStoredChanged();
}

void WebshareSettingScreenViewModel::leaveToLogin() {
    m_loginScreenPending = false;
    // Setting it swaps the tab bar, and this screen with it, for the login screen: keep the state.
    const std::shared_ptr<AppState> state = m_appState;
    state->setIsLoggedIn(false);
}

void WebshareSettingScreenViewModel::loadUser() {
    refreshPasswordStored();
    QPointer<WebshareSettingScreenViewModel> weak(this);
    m_service->getUserData()
        .sink(
            [weak](const platform::Completion &completion) {
                // Only failures matter here: on success, m_user was already filled by the value
                // callback.
                if (weak && completion.error)
                    weak->setError(completion.error);
            },
            [weak](const WSKit::WSUserModel &user) {
                if (!weak)
                    return;
                weak->m_user = user;
                Q_EMIT weak->userChanged();
            })
        .store(cancelables);
}

void WebshareSettingScreenViewModel::logout() {
    QPointer<WebshareSettingScreenViewModel> weak(this);
    m_service->logout()
        .sink(
            [weak](const platform::Completion &completion) {
                if (!weak)
                    return;
                if (!completion.error) {
                    // On success the screen is swapped out at once. Returning right after keeps
                    // the rest of the handler from touching a model that may be torn down.
                    weak->leaveToLogin();
                    return;
                }
                // The flag is set before setError. If errorChanged leads straight to clearError,
                // the flag is already there to send the viewer to login.
                weak->m_loginScreenPending = true;
                weak->setError(completion.error);
            },
            [](bool) {})
        .store(cancelables);
}

} // namespace tavio
