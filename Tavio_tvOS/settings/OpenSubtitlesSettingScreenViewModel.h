#pragma once

#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/settings/SettingService.h"
#include "platform/Error.h"
#include "platform/Publisher.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavio {

class OpenSubtitlesService;

// The OpenSubtitles account screen's model: the stored user name, whether a password and a login
// token are stored (never the stored values themselves), the logon with what the viewer typed, and
// the logout, which removes the stored account. The stored account is read without blocking and
// shows once the keychain answered; a keychain that does not answer is said so in the error alert.
class OpenSubtitlesSettingScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings tab builds the OpenSubtitles account screen's model.")
    // The service's name as its web domain, never translated.
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString username READ usernameText NOTIFY accountChanged)
    Q_PROPERTY(bool isPasswordStored READ isPasswordStored NOTIFY accountChanged)
    Q_PROPERTY(bool isTokenStored READ isTokenStored NOTIFY accountChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)

public:
    // Takes the OpenSubtitles service from the locator and starts reading the stored account.
    explicit OpenSubtitlesSettingScreenViewModel(QObject *parent = nullptr);
    ~OpenSubtitlesSettingScreenViewModel() override;

    static QString title() { return QString::fromLatin1(kOpenSubtitlesHeaderTitle); }
    const std::optional<QString> &username() const { return m_username; }
    QString usernameText() const { return m_username.value_or(QString()); }
    bool isPasswordStored() const { return m_isPasswordStored; }
    bool isTokenStored() const { return m_isTokenStored; }
    const std::optional<platform::Error> &error() const { return m_error; }
    // What the error alert says: a refused name or password, or a keychain that did not answer, in the
    // viewer's language; the error itself goes to the log.
    QString errorMessage() const;
    Q_INVOKABLE void clearError();

    // Logs in with both texts as given (empty ones too). A success shows the name and the stored
    // password's mask; a failure becomes `error`, and the screen stays as it was.
    Q_INVOKABLE void login(const QString &name, const QString &pass);
    // Removes the stored user name, password and token.
    Q_INVOKABLE void logout();

Q_SIGNALS:
    void accountChanged();
    void errorChanged();

private:
    void setError(std::optional<platform::Error> error);
    // Whether a password and a token are stored (and the user name, when asked), as the keychain
    // holds them now.
    void readStoredAccount(bool withUsername);

    std::optional<QString> m_username;
    bool m_isPasswordStored = false;
    bool m_isTokenStored = false;
    std::optional<platform::Error> m_error;
    Inject<OpenSubtitlesService> m_openSubtitlesService;
    platform::CancellableSet cancelables;
};

} // namespace tavio
