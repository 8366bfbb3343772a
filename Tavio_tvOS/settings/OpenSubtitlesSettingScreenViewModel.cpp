/*
 * Keeps the OpenSubtitles screen's view of the stored account (the user name, and whether a
 * password and a token exist) and runs login and logout through the service. Failures are recorded
 * for errorMessage(). Every asynchronous answer is checked through a QPointer, so a destroyed view
 * model ignores it, and each subscription is held in cancelables.
 */
#include "Tavio_tvOS/settings/OpenSubtitlesSettingScreenViewModel.h"

#include "Tavio_tvOS/core/Log.h"
#include "Tavio_tvOS/core/ViewerMessage.h"
#include "Tavio_tvOS/services/OpenSubtitlesService.h"
#include "Tavio_tvOS/settings/SettingsError.h"
#include "Tavio_tvOS/settings/SettingsLog.h"

#include <QPointer>

#include <tuple>

namespace tavio {

OpenSubtitlesSettingScreenViewModel::OpenSubtitlesSettingScreenViewModel(QObject *parent) : QObject(parent) {
    // The stored name is shown at once, along with whether a password and a token are kept.
    readStoredAccount(true);
}

OpenSubtitlesSettingScreenViewModel::~OpenSubtitlesSettingScreenViewModel() = default;

void OpenSubtitlesSettingScreenViewModel::readStoredAccount(bool withUsername) {
    using Key = OpenSubtitlesKeychainKey;
    using Account = std::tuple<std::optional<QString>, std::optional<QString>, std::optional<QString>>;
    OpenSubtitlesStoring &storage = m_openSubtitlesService->storage();
    QPointer<OpenSubtitlesSettingScreenViewModel> weak(this);
    // combineLatest emits only once all three reads have delivered. One failing read fails the
    // whole read, sets the error and leaves the current fields as they were.
    platform::combineLatest(storage.read(Key::username), storage.read(Key::password), storage.read(Key::token))
        .sink(
            [weak](const platform::Completion &completion) {
                if (weak && completion.error)
                    weak->setError(completion.error);
            },
            [weak, withUsername](const Account &account) {
                if (!weak)
                    return;
                // After a login the typed name is already set, so only the password and token
                // flags are refreshed.
                if (withUsername)
                    weak->m_username = std::get<0>(account);
                weak->m_isPasswordStored = std::get<1>(account).has_value();
                weak->m_isTokenStored = std::get<2>(account).has_value();
                Q_EMIT weak->accountChanged();
            })
        .store(cancelables);
}

QString OpenSubtitlesSettingScreenViewModel::errorMessage() const {
    // Empty text when no error is recorded.
    return m_error ? loginFailureMessage(*m_error) : QString();
}

void OpenSubtitlesSettingScreenViewModel::setError(std::optional<platform::Error> error) {
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void OpenSubtitlesSettingScreenViewModel::clearError() {
    // Notifies only when there was an error, so repeated clears emit nothing.
    if (m_error)
        setError(std::nullopt);
}

void OpenSubtitlesSettingScreenViewModel::login(const QString &name, const QString &pass) {
    qCInfo(lcSettings).noquote() << "Trying to login";
    QPointer<OpenSubtitlesSettingScreenViewModel> weak(this);
    // Both texts become present optionals, even when empty, so this login never falls back to
    // stored credentials.
    m_openSubtitlesService->login(name, pass)
        .sink(
            [weak](const platform::Completion &completion) {
                if (!weak || !completion.error)
                    return;
                Log::write(QStringLiteral("OpenSubtitles login failed: ") + completion.error->description());
                weak->setError(completion.error);
            },
            [weak, name](const OSLoginResult &) {
                if (!weak)
                    return;
                // The service stored the name, the password and any new token before this.
                weak->m_username = name;
                // Re-reads the store so the screen reflects the password and token the service
                // just kept.
                weak->readStoredAccount(false);
            })
        .store(cancelables);
}

void OpenSubtitlesSettingScreenViewModel::logout() {
    QPointer<OpenSubtitlesSettingScreenViewModel> weak(this);
    // The storage's own error is replaced by accountNotRemoved. The account is re-read whether the
    // erase succeeded or not, so the screen shows whatever is left.
    m_openSubtitlesService->storage()
        .erase()
        .sink(
            [weak](const platform::Completion &completion) {
                if (!weak)
                    return;
                weak->readStoredAccount(true);
                if (completion.error)
                    weak->setError(SettingsError{SettingsError::Kind::accountNotRemoved});
            },
            [](platform::Void) {})
        .store(cancelables);
}

} // namespace tavio
