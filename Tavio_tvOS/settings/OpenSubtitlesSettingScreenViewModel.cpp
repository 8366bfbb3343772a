#include "Tavio_tvOS/settings/OpenSubtitlesSettingScreenViewModel.h"

#include "Tavio_tvOS/services/OpenSubtitlesService.h"
#include "Tavio_tvOS/settings/SettingsError.h"
#include "Tavio_tvOS/settings/SettingsLog.h"

#include <QPointer>

namespace tavio {

OpenSubtitlesSettingScreenViewModel::OpenSubtitlesSettingScreenViewModel(QObject *parent) : QObject(parent) {
    m_username = m_openSubtitlesService->storage().username();
    readStoredFlags();
}

OpenSubtitlesSettingScreenViewModel::~OpenSubtitlesSettingScreenViewModel() = default;

void OpenSubtitlesSettingScreenViewModel::readStoredFlags() {
    OpenSubtitlesStoring &storage = m_openSubtitlesService->storage();
    m_isPasswordStored = storage.password().has_value();
    m_isTokenStored = storage.token().has_value();
}

void OpenSubtitlesSettingScreenViewModel::setError(std::optional<platform::Error> error) {
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void OpenSubtitlesSettingScreenViewModel::clearError() {
    if (m_error)
        setError(std::nullopt);
}

void OpenSubtitlesSettingScreenViewModel::login(const QString &name, const QString &pass) {
    qCInfo(lcSettings).noquote() << "Trying to login";
    QPointer<OpenSubtitlesSettingScreenViewModel> weak(this);
    m_openSubtitlesService->login(name, pass)
        .sink(
            [weak](const platform::Completion &completion) {
                if (weak && completion.error)
                    weak->setError(completion.error);
            },
            [weak, name](const OSLoginResult &) {
                if (!weak)
                    return;
                // The service stored the name, the password and any new token before this.
                weak->m_username = name;
                weak->readStoredFlags();
                Q_EMIT weak->accountChanged();
            })
        .store(cancelables);
}

void OpenSubtitlesSettingScreenViewModel::logout() {
    const bool removed = m_openSubtitlesService->storage().removeAll();
    m_username = m_openSubtitlesService->storage().username();
    readStoredFlags();
    Q_EMIT accountChanged();
    if (!removed)
        setError(SettingsError{SettingsError::Kind::accountNotRemoved});
}

} // namespace tavio
