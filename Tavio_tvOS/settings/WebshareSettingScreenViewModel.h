#pragma once

#include "WSKit/WSModels.h"
#include "platform/Error.h"
#include "platform/Publisher.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace WSKit {
class WebshareService;
}

namespace tavio {

class AppState;

// The Webshare account screen's model: the stored user name, whether a password is stored (never
// the stored value itself), the remaining VIP days Webshare reports, and the logout. The stored
// login is the one the Webshare client keeps in memory: the screen never waits on the keychain.
// A logout always ends at the login screen: the Webshare client forgets the stored login whatever
// the server answers, so `isLoggedIn` turns false on every outcome; when the logout failed, the error
// is shown first and the login screen follows once the viewer closes it.
class WebshareSettingScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings tab builds the Webshare account screen's model.")
    Q_PROPERTY(QString username READ usernameText CONSTANT)
    Q_PROPERTY(bool isPasswordStored READ isPasswordStored NOTIFY isPasswordStoredChanged)
    Q_PROPERTY(QString remainingDaysText READ remainingDaysText NOTIFY userChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)

public:
    // Reads the stored user name once.
    WebshareSettingScreenViewModel(std::shared_ptr<AppState> appState, std::shared_ptr<WSKit::WebshareService> service,
                                   QObject *parent = nullptr);
    ~WebshareSettingScreenViewModel() override;

    const std::optional<WSKit::WSUserModel> &user() const { return m_user; }
    const std::optional<QString> &username() const { return m_username; }
    QString usernameText() const { return m_username.value_or(QString()); }
    bool isPasswordStored() const { return m_isPasswordStored; }
    // The VIP days as Webshare sent them; "Unknown" before an answer or when it had none.
    QString remainingDaysText() const;
    const std::optional<platform::Error> &error() const { return m_error; }
    // What the error alert says about the error; empty without one.
    QString errorMessage() const;
    Q_INVOKABLE void clearError();

    // Asks Webshare for the account data (each time the screen appears) and looks again whether a
    // password is stored.
    Q_INVOKABLE void loadUser();
    Q_INVOKABLE void logout();

Q_SIGNALS:
    void userChanged();
    void isPasswordStoredChanged();
    void errorChanged();

private:
    void setError(std::optional<platform::Error> error);
    void refreshPasswordStored();
    void leaveToLogin();

    std::optional<WSKit::WSUserModel> m_user;
    std::optional<QString> m_username;
    bool m_isPasswordStored = false;
    std::optional<platform::Error> m_error;
    // A failed logout waits for its error to be closed before the login screen replaces this one.
    bool m_loginScreenPending = false;
    std::shared_ptr<AppState> m_appState;
    std::shared_ptr<WSKit::WebshareService> m_service;
    platform::CancellableSet cancelables;
};

} // namespace tavio
