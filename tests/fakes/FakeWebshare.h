#pragma once

#include "tests/fakes/FakeService.h"
#include "tests/fakes/SampleServices.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace fakes {

// A fake Webshare API on a FakeService. "/api/salt/", "/api/login/", "/api/file_link/",
// "/api/user_data/" and "/api/logout/" take form-encoded POSTs and answer XML the way the real
// host does: status "OK" with the asked elements, or status "FATAL" with a code and a message.
// Logins are checked against the accounts' password hashes, tokens are issued and revoked, and a
// file link points back at this service's own media route ("/range/<name>", with HTTP Range).
// A token can be expired over HTTP: a POST to "/sample/expire_token/" with "wst" expires that token,
// without it every token; the answer gives the number expired as "count".
// Any endpoint can be scripted to answer something else (no status, missing elements, non-XML,
// invalid UTF-8). Requests are recorded by the FakeService. Thread-safe.
class FakeWebshare {
public:
    static constexpr char kSalt[] = "/api/salt/";
    static constexpr char kLogin[] = "/api/login/";
    static constexpr char kFileLink[] = "/api/file_link/";
    static constexpr char kUserData[] = "/api/user_data/";
    static constexpr char kLogout[] = "/api/logout/";
    static constexpr char kExpireToken[] = "/sample/expire_token/";

    struct Account {
        QString username;
        QString email;
        QString salt;
        // What the host keeps and the login must send: SHA-1 (lower-case hex) of the MD5-crypt
        // string of the password with the salt.
        QString passwordHash;
    };

    // Installs the five routes on `service`; they keep working after this object is gone.
    explicit FakeWebshare(FakeService &service);

    // The service's base URL, the value of the app's "webshare" service setting.
    QUrl baseUrl() const { return m_service.baseUrl(); }

    void addAccount(const Account &account);
    // A file the file link can name: served at "/range/<name>" with Range support.
    void addFile(const QString &ident, const QString &name, const QByteArray &data,
                 const QByteArray &contentType = QByteArrayLiteral("video/mp4"));
    // The link the file link answers for `ident` (empty for an unknown ident).
    QString linkFor(const QString &ident) const;

    // Every request to `path` gets `reply` until clearScripts().
    void script(const QByteArray &path, const Reply &reply);
    // The next answer to `path` (scripted or as the host gives it, decided when the request arrives)
    // goes out `ms` late; the ones after it at once. Cleared by clearScripts().
    void delayNext(const QByteArray &path, int ms);
    void clearScripts();

    // Tokens issued by logins and not yet logged out.
    QStringList activeTokens() const;
    // Makes a token unknown to the host, as an expired login would be.
    void revokeToken(const QString &token);
    // Keeps the issued tokens in `path`, as the real host keeps them between its restarts: the
    // tokens stored there are known from now on, and every login, logout and expiry rewrites it.
    // false (and nothing kept) when the file cannot be read or written. A token file that is a
    // symbolic link is neither read nor written, here or later (said once in the log): the file is
    // replaced whole and made owner-only, which must never happen to whatever a link points at.
    bool keepTokensIn(const QString &path);

    // An answer document: <response> with one child element per pair, text escaped.
    static QByteArray xml(const QList<QPair<QString, QString>> &elements);
    static Reply xmlReply(const QList<QPair<QString, QString>> &elements, int status = 200);
    static Reply fatal(const QString &code, const QString &message);

private:
    struct State;
    FakeService &m_service;
    std::shared_ptr<State> m_state;
};

// The sample run's Webshare: the account "demo" with the password "demo", and every file of the
// media folder as a file whose ident is its base name. With a state folder, the tokens it issued are
// kept there ("webshare-tokens.json"), so a login stays valid across runs.
void setupWebshareService(FakeService &service, const SampleOptions &options);

} // namespace fakes
