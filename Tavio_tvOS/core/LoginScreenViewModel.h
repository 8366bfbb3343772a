#pragma once

#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/AppState.h"
#include "Tavio_tvOS/core/DependencyManager.h"
#include "platform/Publisher.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavio {

// The Webshare login screen's model: logs in with what the viewer typed and, on success, marks the
// viewer logged in, upon which the root shows the main screen. While the login runs the activity
// overlay shows "Trying to login.."; a failure becomes `error`, shown by the error alert in the
// viewer's language where the viewer can act on it (a refused name or password, a keyring that did
// not answer), with the error itself written to the log.
class LoginScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The route factory builds the login screen's model.")
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)

public:
    // Resolves the shared state and the Webshare facade from the locator.
    explicit LoginScreenViewModel(QObject *parent = nullptr);
    ~LoginScreenViewModel() override;

    const std::optional<platform::Error> &error() const { return m_error; }
    // What the alert says about the error; empty without an error.
    QString errorMessage() const;
    Q_INVOKABLE void clearError();

    // Both texts are passed as given, even when empty. A press while a login runs is ignored.
    Q_INVOKABLE void login(const QString &username, const QString &password);

Q_SIGNALS:
    void errorChanged();

private:
    void setError(std::optional<platform::Error> error);

    std::optional<platform::Error> m_error;
    bool m_loggingIn = false;
    Inject<AppState> m_appState;
    Inject<WSKit::WebshareService> m_webshareService;
    platform::CancellableSet cancelables;
};

} // namespace tavio
