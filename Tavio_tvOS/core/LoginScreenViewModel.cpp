#include "Tavio_tvOS/core/LoginScreenViewModel.h"

#include "Tavio_tvOS/core/Log.h"
#include "Tavio_tvOS/core/ViewerMessage.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace tavio {

LoginScreenViewModel::LoginScreenViewModel(QObject *parent) : QObject(parent) {}

LoginScreenViewModel::~LoginScreenViewModel() = default;

QString LoginScreenViewModel::errorMessage() const {
    return m_error ? loginFailureMessage(*m_error) : QString();
}

void LoginScreenViewModel::setError(std::optional<platform::Error> error) {
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void LoginScreenViewModel::clearError() {
    if (m_error)
        setError(std::nullopt);
}

void LoginScreenViewModel::login(const QString &username, const QString &password) {
    // A second press of the button (the remote's select is easily pressed twice) would send a second
    // login, and the first answer would hide the overlay while the other still runs.
    if (m_loggingIn)
        return;
    m_loggingIn = true;
    m_appState->setActivityOverlayState(ActivityOverlayView::OverlayState::loading(u"Trying to login.."_s));
    QPointer<LoginScreenViewModel> weak(this);
    m_webshareService->connect(username, password, false)
        .sink(
            [weak](const platform::Completion &completion) {
                if (!weak)
                    return;
                weak->m_loggingIn = false;
                weak->m_appState->setActivityOverlayState(ActivityOverlayView::OverlayState::hide());
                if (completion.error) {
                    Log::write(u"Webshare login failed: "_s + completion.error->description());
                    weak->setError(completion.error);
                }
            },
            [weak](bool) {
                if (!weak)
                    return;
                // The root swaps this screen for the main one at the change; keep the state alive here.
                const std::shared_ptr<AppState> state = weak->m_appState.pointer();
                state->setActivityOverlayState(ActivityOverlayView::OverlayState::hide());
                state->setIsLoggedIn(true);
            })
        .store(cancelables);
}

} // namespace tavio
