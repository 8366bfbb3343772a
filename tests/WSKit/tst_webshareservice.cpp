#include "WSKit/WSStore.h"
#include "WSKit/WebshareService.h"
#include "WebshareFixture.h"
#include "platform/HttpError.h"
#include "platform/Keychain.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/RoundTrip.h"
#include "platform/testing/StuckKeyring.h"
#include "tests/tools/Patience.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace WSKit;
using namespace wstest;
using fakes::FakeWebshare;
using fakes::Reply;
using platform::testing::Recorder;
using platform::testing::StuckKeyring;
using WSError = WebshareService::WSError;
using WSServiceError = WSAPIService::WSServiceError;
using tavio::test::kPatienceMs;

Q_DECLARE_METATYPE(platform::Error)

namespace {

const QString kService = QString::fromLatin1(kWebshareKeychainService);
const QStringList kAccounts{"username", "password", "token", "passHash"};

template <class E, class T> bool failsWith(const Recorder<T> &recorder, E expected) {
    const std::optional<platform::Error> error = recorder.error();
    return error && error->template is<E>() && *error->template as<E>() == expected;
}

QString formField(const fakes::RecordedRequest &request, const QString &key) {
    return QUrlQuery(QString::fromUtf8(request.body)).queryItemValue(key, QUrl::FullyDecoded);
}

struct Stored {
    std::optional<QString> username, password, token, passHash;
    static Stored now() {
        const WSStore store;
        return {store.username(), store.password(), store.token(), store.passHash()};
    }
    bool empty() const { return !username && !password && !token && !passHash; }
    bool operator==(const Stored &) const = default;
};

// Whether the facade finds a login in the store (read once, then kept).
bool findsStoredLogin(WebshareService &facade) {
    Recorder check(facade.checkLogin());
    return check.wait(kPatienceMs) && check.values() == QList<bool>{true};
}

// The Webshare store, counting what is read from it without blocking.
class CountingStore : public WSStore {
public:
    platform::Publisher<std::optional<QString>> read(WebshareKeychainKey key) const override {
        ++reads;
        return WSStore::read(key);
    }
    mutable int reads = 0;
};

// The Webshare store that, once armed, holds its next token write in the keyring: the keyring is
// stopped as that write is sent and goes on at release(), so every write sent meanwhile queues
// behind it, as behind a slow keyring.
class TokenWriteHold : public WSStore {
public:
    platform::Publisher<platform::Void> write(WebshareKeychainKey key, const std::optional<QString> &value) override {
        if (m_keyring)
            ++writesBehind;
        else if (key == WebshareKeychainKey::token && std::exchange(armed, false))
            m_keyring.emplace();
        return WSStore::write(key, value);
    }
    bool holding() const { return m_keyring && m_keyring->isStuck(); }
    void release() { m_keyring.reset(); }

    bool armed = false;
    int writesBehind = 0; // sent while the token write is held

private:
    std::optional<StuckKeyring> m_keyring;
};

// A file link and the account data: the two calls that carry the login token.
enum class TokenCall { fileLink, accountData };

QByteArray pathOf(TokenCall call) {
    return call == TokenCall::fileLink ? QByteArray(FakeWebshare::kFileLink) : QByteArray(FakeWebshare::kUserData);
}

// The call, as whether it gave what a valid token gets.
platform::Publisher<bool> tokenCall(WebshareService &facade, TokenCall call) {
    if (call == TokenCall::fileLink)
        return facade.getStream(QStringLiteral("clip")).map([](const WSStreamModel &answer) {
            return answer.link.has_value();
        });
    return facade.getUserData().map([](const WSUserModel &user) { return user.vip_days == QStringLiteral("27"); });
}

// The user name of the account data the facade gets; nullopt when the call fails.
std::optional<QString> accountName(WebshareService &facade) {
    Recorder user(facade.getUserData());
    if (!user.wait(20000) || user.values().size() != 1)
        return std::nullopt;
    return user.values().first().username;
}

// Makes the call and tells whether it gave what a valid token gets.
std::optional<platform::Error> callWithToken(WebshareService &facade, TokenCall call) {
    Recorder answer(tokenCall(facade, call));
    if (!answer.wait(20000))
        return platform::GenericError{QStringLiteral("no answer")};
    if (answer.error())
        return answer.error();
    return answer.values() == QList<bool>{true}
               ? std::nullopt
               : std::optional<platform::Error>(platform::GenericError{"not what a valid token gets"});
}

} // namespace

Q_DECLARE_METATYPE(TokenCall)

// The Webshare facade end to end: the fake Webshare host over real HTTP and the real Secret
// Service for the stored login.
class TestWebshareService : public QObject {
    Q_OBJECT

    WebshareFixture m_fixture;
    fakes::FakeService &m_service = m_fixture.service;

    // Logs in through the facade; the store then holds a complete login.
    bool logIn() {
        WebshareService facade;
        Recorder login(facade.connect(kName, kPassword, false));
        return login.wait(kPatienceMs) && login.values() == QList<bool>{true};
    }

private slots:
    void initTestCase() { QVERIFY(m_fixture.start()); }

    void init() {
        m_fixture.reset();
        for (const QString &account : kAccounts)
            QVERIFY(!platform::Keychain::remove(kService, account));
    }

    void loginStoresTheLoginBeforeAnswering() {
        WebshareService facade;
        QVERIFY(!facade.isLoggedIn());
        std::optional<Stored> storedAtAnswer;
        Recorder<bool> login(facade.connect(kName, kPassword, false).handleEvents({}, [&storedAtAnswer](const bool &) {
            storedAtAnswer = Stored::now();
        }));
        QVERIFY(login.wait(kPatienceMs));
        QCOMPARE(login.values(), QList<bool>{true});

        // Salt, then login with the hash only; the plain password never leaves the device.
        const QList<fakes::RecordedRequest> requests = m_service.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].path(), QByteArray(FakeWebshare::kSalt));
        QCOMPARE(requests[1].path(), QByteArray(FakeWebshare::kLogin));
        QCOMPARE(requests[1].body, "keep_logged_in=1&password=" + kHash.toLatin1() + "&username_or_email=jana");
        for (const auto &request : requests)
            QVERIFY(!QString::fromUtf8(QByteArray::fromPercentEncoding(request.body)).contains(kPassword));

        const QStringList tokens = m_fixture.webshare->activeTokens();
        QCOMPARE(tokens.size(), 1);
        const Stored expected{kName, kPassword, tokens.first(), kHash};
        QVERIFY(storedAtAnswer == expected);
        QVERIFY(Stored::now() == expected);
        QVERIFY(facade.isLoggedIn());
        WebshareService restarted;
        QVERIFY(!restarted.isLoggedIn()); // nothing is read before it is asked for
        QVERIFY(findsStoredLogin(restarted));
        QVERIFY(restarted.isLoggedIn());
    }

    void storedLoginIsReusedWithoutRequests() {
        QVERIFY(logIn());
        const Stored before = Stored::now();
        m_service.clearRequests();

        WebshareService facade;
        Recorder wrongCredentials(facade.connect(QStringLiteral("someone"), QStringLiteral("wrong"), false));
        QVERIFY(wrongCredentials.wait(kPatienceMs));
        QCOMPARE(wrongCredentials.values(), QList<bool>{true});
        Recorder reconnect(facade.connectWithExistingData());
        QVERIFY(reconnect.wait(kPatienceMs));
        QCOMPARE(reconnect.values(), QList<bool>{true});

        // Nothing goes out late either, as far as a later request through the same network thread shows
        // (one sent before it on another connection could still be on its way).
        QVERIFY(platform::testing::roundTrip(m_service.url(QStringLiteral("/settled"))));
        QCOMPARE(m_service.requestCount() - m_service.hits("/settled"), 0);
        QVERIFY(Stored::now() == before);
    }

    void forcedLoginRunsAgain() {
        QVERIFY(logIn());
        const QString firstToken = *Stored::now().token;
        m_service.clearRequests();

        WebshareService facade;
        Recorder login(facade.connect(std::nullopt, std::nullopt, true));
        QVERIFY(login.wait(kPatienceMs));
        QCOMPARE(login.values(), QList<bool>{true});
        QCOMPARE(m_service.requestCount(), 2);
        QVERIFY(Stored::now().token != firstToken);
        QVERIFY(m_fixture.webshare->activeTokens().contains(*Stored::now().token));
    }

    void storedCredentialsWithoutTokenLogIn() {
        WSStore store;
        QVERIFY(store.setUsername(kEmail)); // an e-mail works as the name too
        QVERIFY(store.setPassword(kPassword));
        WebshareService facade;
        QVERIFY(!facade.isLoggedIn());

        Recorder login(facade.connectWithExistingData());
        QVERIFY(login.wait(kPatienceMs));
        QCOMPARE(login.values(), QList<bool>{true});
        QCOMPARE(formField(m_service.requests().first(), QStringLiteral("username_or_email")), kEmail);
        QVERIFY(facade.isLoggedIn());
        QCOMPARE(Stored::now().username, kEmail);
    }

    void givenEmptyNameIsUsedAsIs() {
        WSStore store;
        QVERIFY(store.setUsername(kName));
        QVERIFY(store.setPassword(kPassword));
        WebshareService facade;
        Recorder login(facade.connect(QString(), std::nullopt, false));
        QVERIFY(login.wait(kPatienceMs));
        QVERIFY(failsWith(login, WSServiceError::didNotreceivedSaltInformation));
        QCOMPARE(m_service.requestCount(), 1);
        QCOMPARE(m_service.lastRequest().body, QByteArray("username_or_email="));
    }

    void missingCredentialsSendNothing_data() {
        QTest::addColumn<std::optional<QString>>("storedName");
        QTest::addColumn<std::optional<QString>>("storedPassword");
        QTest::addColumn<bool>("fromStore");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<QString>>("password");
        const std::optional<QString> none;
        QTest::newRow("stored password, no name") << none << std::optional(kPassword) << true << none << none;
        QTest::newRow("stored name, no password") << std::optional(kName) << none << true << none << none;
        QTest::newRow("nothing stored or given") << none << none << false << none << none;
        QTest::newRow("name given, no password") << none << none << false << std::optional(kName) << none;
        QTest::newRow("password given, no name") << none << none << false << none << std::optional(kPassword);
    }
    void missingCredentialsSendNothing() {
        QFETCH(std::optional<QString>, storedName);
        QFETCH(std::optional<QString>, storedPassword);
        QFETCH(bool, fromStore);
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<QString>, password);
        WSStore store;
        if (storedName)
            QVERIFY(store.setUsername(storedName));
        if (storedPassword)
            QVERIFY(store.setPassword(storedPassword));

        WebshareService facade;
        Recorder login(fromStore ? facade.connectWithExistingData() : facade.connect(name, password, false));
        QVERIFY(login.wait(kPatienceMs));
        QVERIFY(failsWith(login, WSError::missingLoginCredentials));
        QCOMPARE(login.error()->description(), QStringLiteral("We dont have your credentials to login."));
        QCOMPARE(m_service.requestCount(), 0);
    }

    void storedLoginNeedsNameHashAndToken_data() {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("all four") << kAccounts << true;
        QTest::newRow("no password needed") << QStringList{"username", "token", "passHash"} << true;
        QTest::newRow("no name") << QStringList{"password", "token", "passHash"} << false;
        QTest::newRow("no hash") << QStringList{"username", "password", "token"} << false;
        QTest::newRow("no token") << QStringList{"username", "password", "passHash"} << false;
        QTest::newRow("empty texts count") << QStringList{"username", "token", "passHash"} << true;
    }
    void storedLoginNeedsNameHashAndToken() {
        QFETCH(QStringList, present);
        QFETCH(bool, loggedIn);
        const bool empty = QByteArray(QTest::currentDataTag()).startsWith("empty");
        for (const QString &account : present)
            QVERIFY(!platform::Keychain::writeData(kService, account, empty ? "\"\"" : "\"x\""));
        WebshareService facade;
        Recorder check(facade.checkLogin());
        QVERIFY(check.wait(kPatienceMs));
        QCOMPARE(check.values(), QList<bool>{loggedIn});
        QCOMPARE(facade.isLoggedIn(), loggedIn);
    }

    void loginFailuresStoreNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("scriptPath");
        QTest::addColumn<Reply>("script");
        QTest::addColumn<platform::Error>("error");
        QTest::addColumn<int>("requests");
        const Reply none;
        QTest::newRow("wrong password") << kName << "wrong" << QByteArray() << none
                                        << platform::Error(WSServiceError::didNotReceivedLoginToken) << 2;
        QTest::newRow("unknown user") << "nobody" << kPassword << QByteArray() << none
                                      << platform::Error(WSServiceError::didNotreceivedSaltInformation) << 1;
        // Any salt is hashed and the login is tried; the host refuses the hash of the wrong salt.
        QTest::newRow("salt outside the crypt alphabet")
            << kName << kPassword << QByteArray(FakeWebshare::kSalt)
            << FakeWebshare::xmlReply({{"status", "OK"}, {"salt", "a:b ž"}})
            << platform::Error(WSServiceError::didNotReceivedLoginToken) << 2;
        QTest::newRow("salt answer not utf-8")
            << kName << kPassword << QByteArray(FakeWebshare::kSalt)
            << Reply::withBody("<r><status>OK</status><salt>\xff</salt></r>", "text/xml")
            << platform::Error(WSServiceError::encodingResponseFailed) << 1;
        // A gateway's page is the service failing, not a wrong name or password.
        const QByteArray page = "<html><body><h1>502 Bad Gateway</h1></body></html>";
        platform::Response gateway;
        gateway.statusCode = 502;
        gateway.data = page;
        QTest::newRow("salt answer a 502 page")
            << kName << kPassword << QByteArray(FakeWebshare::kSalt) << Reply::withBody(page, "text/html", 502)
            << platform::Error(platform::HttpError::statusCode(gateway)) << 1;
        QTest::newRow("login answer a 502 page")
            << kName << kPassword << QByteArray(FakeWebshare::kLogin) << Reply::withBody(page, "text/html", 502)
            << platform::Error(platform::HttpError::statusCode(gateway)) << 2;
    }
    void loginFailuresStoreNothing() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QByteArray, scriptPath);
        QFETCH(Reply, script);
        QFETCH(platform::Error, error);
        QFETCH(int, requests);
        if (!scriptPath.isEmpty())
            m_fixture.webshare->script(scriptPath, script);

        WebshareService facade;
        Recorder login(facade.connect(name, password, false));
        QVERIFY(login.wait(kPatienceMs));
        QVERIFY(login.error());
        QCOMPARE(login.error()->type(), error.type());
        QCOMPARE(login.error()->description(), error.description());
        QCOMPARE(m_service.requestCount(), requests);
        QVERIFY(Stored::now().empty());
        QVERIFY(!facade.isLoggedIn());
    }

    void loginTransportFailureStoresNothing() {
        m_service.dropRequests(2);
        WebshareService facade;
        Recorder login(facade.connect(kName, kPassword, false));
        QVERIFY(login.wait(20000));
        QVERIFY(login.error());
        QVERIFY2(login.error()->is<platform::HttpError>(), qPrintable(login.error()->description()));
        QCOMPARE(m_service.hits(FakeWebshare::kSalt), 2);
        QVERIFY(Stored::now().empty());
    }

    void identBecomesPlayableLink() {
        QVERIFY(logIn());
        m_service.clearRequests();
        WebshareService facade;
        Recorder stream(facade.getStream(QStringLiteral("clip")));
        QVERIFY(stream.wait(kPatienceMs));
        QCOMPARE(stream.values().size(), 1);
        const std::optional<QUrl> url = stream.values().first().createLink();
        QVERIFY(url);
        QCOMPARE(url->toString(), m_fixture.webshare->linkFor(QStringLiteral("clip")));

        const fakes::RecordedRequest request = m_service.lastRequest();
        QCOMPARE(formField(request, QStringLiteral("wst")), *Stored::now().token);
        QCOMPARE(formField(request, QStringLiteral("device_uuid")), kUuid);
        QCOMPARE(formField(request, QStringLiteral("ident")), QStringLiteral("clip"));

        // The link plays: the media route answers ranges.
        QNetworkAccessManager nam;
        QNetworkRequest get(*url);
        get.setRawHeader("Range", "bytes=10-19");
        std::unique_ptr<QNetworkReply> reply(nam.get(get));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 206);
        QCOMPARE(reply->readAll(), kClip.mid(10, 10));
    }

    void streamFailures_data() {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("withDevice");
        QTest::addColumn<QString>("ident");
        QTest::addColumn<Reply>("script");
        QTest::addColumn<platform::Error>("error");
        QTest::addColumn<int>("requests");
        const Reply real;
        QTest::newRow("no token") << false << true << "clip" << real << platform::Error(WSError::unknownLoginToken)
                                  << 0;
        QTest::newRow("no vendor identifier")
            << true << false << "clip" << real << platform::Error(WSError::unknownLoginToken) << 0;
        // An answer without a link may be a refused token: one renewal, then the repeat's answer.
        QTest::newRow("unknown ident") << true << true << "nothing" << real
                                       << platform::Error(WSServiceError::missingLoginLink) << 3;
        QTest::newRow("answer not utf-8")
            << true << true << "clip" << Reply::withBody("<r><link>\xff</link></r>", "text/xml")
            << platform::Error(WSServiceError::decodingData) << 1;
    }
    void streamFailures() {
        QFETCH(bool, loggedIn);
        QFETCH(bool, withDevice);
        QFETCH(QString, ident);
        QFETCH(Reply, script);
        QFETCH(platform::Error, error);
        QFETCH(int, requests);
        if (loggedIn)
            QVERIFY(logIn());
        m_service.clearRequests();
        if (!script.body.isEmpty())
            m_fixture.webshare->script(FakeWebshare::kFileLink, script);
        if (!withDevice)
            platform::Device::setIdentifierForVendorForTesting(std::nullopt);

        WebshareService facade;
        Recorder stream(facade.getStream(ident));
        QVERIFY(stream.wait(kPatienceMs));
        QVERIFY(stream.error());
        QCOMPARE(stream.error()->type(), error.type());
        QCOMPARE(stream.error()->description(), error.description());
        QCOMPARE(m_service.requestCount(), requests);
    }

    // A file host answer can never make the player open a local file or another protocol.
    void nonWebLinkGivesNoUrl() {
        QVERIFY(logIn());
        m_fixture.webshare->script(FakeWebshare::kFileLink,
                                   FakeWebshare::xmlReply({{"status", "OK"}, {"link", "file:///etc/passwd"}}));
        WebshareService facade;
        Recorder stream(facade.getStream(QStringLiteral("clip")));
        QVERIFY(stream.wait(kPatienceMs));
        QCOMPARE(stream.values().size(), 1);
        QCOMPARE(stream.values().first().link, QStringLiteral("file:///etc/passwd"));
        QCOMPARE(stream.values().first().createLink(), std::nullopt);
    }

    void accountData() {
        QVERIFY(logIn());
        WebshareService facade;
        Recorder user(facade.getUserData());
        QVERIFY(user.wait(kPatienceMs));
        QCOMPARE(user.values().size(), 1);
        const WSUserModel model = user.values().first();
        QCOMPARE(model.status, QStringLiteral("OK"));
        QCOMPARE(model.username, kName);
        QCOMPARE(model.email, kEmail);
        QCOMPARE(model.vip_until, QStringLiteral("2031-03-14 18:25:07"));
        QCOMPARE(model.vip, std::nullopt);
        QCOMPARE(*facade.storage().username(), kName); // what the account screen shows
    }

    void accountDataFailures() {
        WebshareService noLoginFacade;
        Recorder noLogin(noLoginFacade.getUserData());
        QVERIFY(noLogin.wait(kPatienceMs));
        QVERIFY(failsWith(noLogin, WSError::unknownLoginToken));
        QCOMPARE(m_service.requestCount(), 0);

        QVERIFY(logIn());
        WebshareService facade;
        m_fixture.webshare->script(FakeWebshare::kUserData, Reply::withBody("<html>oops", "text/html", 500));
        Recorder notXml(facade.getUserData());
        QVERIFY(notXml.wait(kPatienceMs));
        QVERIFY(failsWith(notXml, WSServiceError::parsingOfUserInformationsFailed));
    }

    void logoutForgetsTheLogin() {
        QVERIFY(logIn());
        const QString token = *Stored::now().token;
        WebshareService facade;
        std::optional<Stored> storedAtAnswer;
        Recorder<bool> logout(
            facade.logout().handleEvents({}, [&storedAtAnswer](const bool &) { storedAtAnswer = Stored::now(); }));
        QVERIFY(logout.wait(kPatienceMs));
        QCOMPARE(logout.values(), QList<bool>{true});
        QVERIFY(storedAtAnswer && storedAtAnswer->empty());
        QVERIFY(!m_fixture.webshare->activeTokens().contains(token));

        // The items stay, holding "null".
        for (const QString &account : kAccounts)
            QCOMPARE(platform::Keychain::readData(kService, account).value(), QByteArray("null"));
        QVERIFY(!facade.isLoggedIn());
        m_service.clearRequests();
        Recorder reconnect(facade.connectWithExistingData());
        QVERIFY(reconnect.wait(kPatienceMs));
        QVERIFY(failsWith(reconnect, WSError::missingLoginCredentials));
        QCOMPARE(m_service.requestCount(), 0);
    }

    // The viewer asked to leave: the login is forgotten even when the server does not confirm, and
    // the server's failure still reaches the caller.
    void logoutForgetsTheLoginWhenTheServerRefuses_data() {
        QTest::addColumn<bool>("revoked");
        QTest::addColumn<int>("drops");
        QTest::newRow("token unknown to the host") << true << 0;
        QTest::newRow("host unreachable") << false << 2;
    }
    void logoutForgetsTheLoginWhenTheServerRefuses() {
        QFETCH(bool, revoked);
        QFETCH(int, drops);
        QVERIFY(logIn());
        if (revoked)
            m_fixture.webshare->revokeToken(*Stored::now().token);
        m_service.dropRequests(drops);

        WebshareService facade;
        Recorder logout(facade.logout());
        QVERIFY(logout.wait(20000));
        QVERIFY(logout.values().isEmpty());
        if (revoked)
            QVERIFY(failsWith(logout, WSServiceError::unknownLogoutProblem));
        else
            QVERIFY(logout.error() && logout.error()->is<platform::HttpError>());
        QVERIFY(Stored::now().empty());
        QVERIFY(!facade.isLoggedIn());
    }

    void logoutWithoutTokenSendsNothing() {
        WSStore store;
        QVERIFY(store.setUsername(kName));
        QVERIFY(store.setPassword(kPassword));
        WebshareService facade;
        Recorder logout(facade.logout());
        QVERIFY(logout.wait(kPatienceMs));
        QVERIFY(failsWith(logout, WSError::unknownLoginToken));
        QCOMPARE(logout.error()->description(), QStringLiteral("We miss your login token"));
        QCOMPARE(m_service.requestCount(), 0);
        QCOMPARE(Stored::now().username, kName);
        QCOMPARE(Stored::now().password, kPassword);
    }

    // A facade that is gone by the time the login answers stores nothing.
    void goneFacadeStoresNothing() {
        m_fixture.webshare->script(FakeWebshare::kLogin,
                                   FakeWebshare::xmlReply({{"status", "OK"}, {"token", "late"}}).delayed(300));
        auto facade = std::make_unique<WebshareService>();
        Recorder login(facade->connect(kName, kPassword, false));
        QVERIFY(m_service.waitForRequests(2, kPatienceMs));
        facade.reset();
        QVERIFY(login.wait(kPatienceMs));
        QCOMPARE(login.values(), QList<bool>{true});
        QVERIFY(Stored::now().empty());
    }

    // Webshare no longer accepts the stored token: one login with the stored name and hash (no salt,
    // no password), the new token is kept, and the call is repeated once.
    void refusedTokenIsRenewedOnce_data() {
        QTest::addColumn<TokenCall>("call");
        QTest::newRow("file link") << TokenCall::fileLink;
        QTest::newRow("account data") << TokenCall::accountData;
    }
    void refusedTokenIsRenewedOnce() {
        QFETCH(TokenCall, call);
        QVERIFY(logIn());
        const Stored before = Stored::now();
        m_fixture.webshare->revokeToken(*before.token);
        m_service.clearRequests();

        WebshareService facade;
        QCOMPARE(callWithToken(facade, call), std::nullopt);
        const QList<fakes::RecordedRequest> requests = m_service.requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0].path(), pathOf(call));
        QCOMPARE(requests[1].path(), QByteArray(FakeWebshare::kLogin));
        QCOMPARE(requests[1].body, "keep_logged_in=1&password=" + kHash.toLatin1() + "&username_or_email=jana");
        QCOMPARE(requests[2].path(), pathOf(call));
        const Stored after = Stored::now();
        QVERIFY(after.token != before.token);
        QCOMPARE(formField(requests[2], QStringLiteral("wst")), *after.token);
        QVERIFY(m_fixture.webshare->activeTokens().contains(*after.token));
        QVERIFY(after == (Stored{before.username, before.password, after.token, before.passHash}));

        // The renewed login serves the next call as it is.
        m_service.clearRequests();
        QCOMPARE(callWithToken(facade, call), std::nullopt);
        QCOMPARE(m_service.requestCount(), 1);
        QVERIFY(facade.isLoggedIn());
    }

    // The renewal itself is refused (the password was changed meanwhile): the login is forgotten and
    // the app is told, so it can show the login screen.
    void refusedRenewalForgetsTheLogin_data() { refusedTokenIsRenewedOnce_data(); }
    void refusedRenewalForgetsTheLogin() {
        QFETCH(TokenCall, call);
        QVERIFY(logIn());
        m_fixture.webshare->revokeToken(*Stored::now().token);
        m_fixture.webshare->script(FakeWebshare::kLogin, FakeWebshare::fatal("LOGIN_FATAL_1", "Wrong password."));
        m_service.clearRequests();

        WebshareService facade;
        QVERIFY(findsStoredLogin(facade));
        Recorder<bool> changes(facade.loginStateChanges());
        const std::optional<platform::Error> error = callWithToken(facade, call);
        QVERIFY(error && error->is<WSError>());
        QCOMPARE(*error->as<WSError>(), WSError::loginExpired);
        QCOMPARE(changes.values(), QList<bool>{false});
        QCOMPARE(m_service.requestCount(), 2); // the call and one login, nothing repeated
        QVERIFY(!facade.isLoggedIn());
        QVERIFY(Stored::now().empty());
        QVERIFY(!findsStoredLogin(facade));
    }

    // Only Webshare refusing the renewal (a document with status FATAL, or OK without a token) forgets
    // the login. An answer that is no Webshare document, or none at all, is the service failing: the
    // login stays and that failure is reported.
    void onlyARefusedRenewalForgetsTheLogin_data() {
        QTest::addColumn<Reply>("answer");
        QTest::addColumn<bool>("forgets");
        QTest::newRow("FATAL") << FakeWebshare::fatal("LOGIN_FATAL_1", "Wrong password.") << true;
        QTest::newRow("OK without a token") << FakeWebshare::xmlReply({{"status", "OK"}}) << true;
        QTest::newRow("502 page") << Reply::withBody("<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html",
                                                     502)
                                  << false;
        QTest::newRow("200 plain text") << Reply::withBody("Service temporarily unavailable", "text/plain") << false;
        QTest::newRow("empty body") << Reply::withStatus(200) << false;
        QTest::newRow("cut connection") << FakeWebshare::xmlReply({{"status", "OK"}, {"token", "never"}}).cutAfter(10)
                                        << false;
    }
    void onlyARefusedRenewalForgetsTheLogin() {
        QFETCH(Reply, answer);
        QFETCH(bool, forgets);
        QVERIFY(logIn());
        const Stored before = Stored::now();
        m_fixture.webshare->revokeToken(*before.token);
        m_fixture.webshare->script(FakeWebshare::kLogin, answer);

        WebshareService facade;
        QVERIFY(findsStoredLogin(facade));
        Recorder<bool> changes(facade.loginStateChanges());
        const std::optional<platform::Error> error = callWithToken(facade, TokenCall::fileLink);
        QVERIFY(error);
        if (forgets) {
            QVERIFY2(error->is<WSError>() && *error->as<WSError>() == WSError::loginExpired,
                     qPrintable(error->description()));
            QCOMPARE(changes.values(), QList<bool>{false});
            QVERIFY(Stored::now().empty());
        } else {
            QVERIFY2(error->is<platform::HttpError>(), qPrintable(error->description()));
            QVERIFY(changes.values().isEmpty());
            QVERIFY(Stored::now() == before);
        }
        QCOMPARE(facade.isLoggedIn(), !forgets);
    }

    // A login or a logout while Webshare answers a renewal (slowly): the renewal belongs to the login
    // that is gone, so it stores nothing and forgets nothing, whether it succeeded or was refused, and
    // the call is repeated with the login known now, if any. A renewal that answers while the new
    // login is being written (its token write held in the keyring) finds no login to repeat the call
    // with; the keychain and memory end on the new user and token, and so does the next start.
    void loginChangedDuringRenewalWins_data() {
        QTest::addColumn<bool>("logOut");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("whileStored");
        QTest::newRow("logout during renewal") << true << false << false;
        QTest::newRow("login as someone else during renewal") << false << false << false;
        QTest::newRow("refused renewal ends after a logout") << true << true << false;
        QTest::newRow("refused renewal ends after a fresh login") << false << true << false;
        QTest::newRow("renewal ends while a fresh login is stored") << false << false << true;
        QTest::newRow("refused renewal ends while a fresh login is stored") << false << true << true;
    }
    void loginChangedDuringRenewalWins() {
        QFETCH(bool, logOut);
        QFETCH(bool, refused);
        QFETCH(bool, whileStored);
        QVERIFY(logIn());
        m_fixture.webshare->revokeToken(*Stored::now().token);
        if (refused) // the password was changed elsewhere: the stored hash no longer logs in
            QVERIFY(WSStore().setPassHash(QString(40, QLatin1Char('0'))));
        auto store = std::make_unique<TokenWriteHold>();
        TokenWriteHold &held = *store;
        WebshareService facade(std::make_unique<WSAPIService>(), std::move(store));
        QVERIFY(findsStoredLogin(facade));
        Recorder<bool> changes(facade.loginStateChanges());
        m_fixture.webshare->delayNext(FakeWebshare::kLogin, 4000);
        m_service.clearRequests();

        Recorder stream(facade.getStream(QStringLiteral("clip")));
        QVERIFY(m_service.waitForRequests(2, kPatienceMs)); // the refused link, then the renewal
        QCOMPARE(m_service.requests().last().path(), QByteArray(FakeWebshare::kLogin));
        if (logOut) {
            Recorder logout(facade.logout());
            QVERIFY(logout.wait(10000));
        } else if (!whileStored) {
            Recorder login(facade.connect(kOtherName, kOtherPassword, true));
            QVERIFY(login.wait(10000));
            QCOMPARE(login.values(), QList<bool>{true});
        } else {
            const auto normal = platform::Keychain::timeout();
            platform::Keychain::setTimeoutForTesting(std::chrono::seconds(60)); // the held write must not time out
            const auto restore = qScopeGuard([normal] { platform::Keychain::setTimeoutForTesting(normal); });
            held.armed = true;
            Recorder login(facade.connect(kOtherName, kOtherPassword, true));
            QTRY_VERIFY_WITH_TIMEOUT(held.holding(), 10000);
            QVERIFY2(m_service.answerCount() == 3, "the renewal was to answer while the token write is held");
            QVERIFY(m_service.waitForAnswers(4, 20000));
            // The renewal's answer is handled: the call ends, or the renewal writes to the keychain.
            QTRY_VERIFY_WITH_TIMEOUT(stream.completed() || held.writesBehind > 0, 20000);
            held.release();
            QVERIFY(login.wait(20000));
            QCOMPARE(login.values(), QList<bool>{true});
        }
        const Stored changed = Stored::now();
        if (!whileStored)
            QVERIFY2(!stream.completed(), "the renewal was to answer after the change");

        QVERIFY(stream.wait(20000));
        QVERIFY(Stored::now() == changed);
        QVERIFY(changes.values().isEmpty());
        if (logOut) {
            QVERIFY(changed.empty());
            QVERIFY(failsWith(stream, WSError::unknownLoginToken));
            QVERIFY(!facade.isLoggedIn());
            return;
        }
        QCOMPARE(changed.username, kOtherName);
        QCOMPARE(changed.passHash, kOtherHash);
        QVERIFY(m_fixture.webshare->activeTokens().contains(*changed.token));
        if (!whileStored) {
            QCOMPARE(stream.values().size(), 1);
            QCOMPARE(formField(m_service.lastRequest(), QStringLiteral("wst")), *changed.token);
        }
        // Memory and keychain hold one login: the next call and the next start are the new user's.
        QCOMPARE(accountName(facade), std::optional(kOtherName));
        QCOMPARE(formField(m_service.lastRequest(), QStringLiteral("wst")), *changed.token);
        WebshareService nextStart;
        QCOMPARE(accountName(nextStart), std::optional(kOtherName));
        QVERIFY(facade.isLoggedIn());
        QCOMPARE(facade.username(), std::optional(kOtherName));
        if (whileStored) // the login the call was made with is gone, and the new one was not stored yet
            QVERIFY(failsWith(stream, WSError::unknownLoginToken));
    }

    // Calls refused at the same moment (the account screen and a Play, or two Plays) wait for one
    // renewal: one login, one token in memory and in the keychain, and every call gets its answer.
    void refusedCallsShareOneRenewal_data() {
        QTest::addColumn<TokenCall>("first");
        QTest::addColumn<TokenCall>("second");
        QTest::newRow("account data and a file link") << TokenCall::accountData << TokenCall::fileLink;
        QTest::newRow("two file links") << TokenCall::fileLink << TokenCall::fileLink;
    }
    void refusedCallsShareOneRenewal() {
        QFETCH(TokenCall, first);
        QFETCH(TokenCall, second);
        QVERIFY(logIn());
        const Stored before = Stored::now();
        m_fixture.webshare->revokeToken(*before.token);
        WebshareService facade;
        QVERIFY(findsStoredLogin(facade));
        m_fixture.webshare->delayNext(FakeWebshare::kLogin, 1000); // both refusals come while it runs
        m_service.clearRequests();

        Recorder one(tokenCall(facade, first));
        Recorder two(tokenCall(facade, second));
        QVERIFY(one.wait(20000));
        QVERIFY(two.wait(20000));
        QCOMPARE(one.values(), QList<bool>{true});
        QCOMPARE(two.values(), QList<bool>{true});
        QCOMPARE(m_service.hits(FakeWebshare::kLogin), 1);

        const Stored after = Stored::now();
        QVERIFY(after.token != before.token);
        QVERIFY(after == (Stored{before.username, before.password, after.token, before.passHash}));
        QVERIFY(m_fixture.webshare->activeTokens().contains(*after.token));
        // The two repeats and the next call carry the token the keychain holds.
        QCOMPARE(callWithToken(facade, TokenCall::fileLink), std::nullopt);
        QStringList sent;
        for (const fakes::RecordedRequest &request : m_service.requests()) {
            if (request.path() != FakeWebshare::kLogin)
                sent << formField(request, QStringLiteral("wst"));
        }
        QCOMPARE(sent.size(), 5);
        QCOMPARE(sent.count(*before.token), 2);
        QCOMPARE(sent.count(*after.token), 3);
    }

    // The login is read from the keychain once and kept for its life; a logout forgets it.
    void storedLoginIsReadOnce() {
        QVERIFY(logIn());
        auto store = std::make_unique<CountingStore>();
        CountingStore &counted = *store;
        WebshareService facade(std::make_unique<WSAPIService>(), std::move(store));
        QCOMPARE(callWithToken(facade, TokenCall::fileLink), std::nullopt);
        const int firstReads = counted.reads;
        QVERIFY(firstReads > 0);
        QCOMPARE(callWithToken(facade, TokenCall::fileLink), std::nullopt);
        QCOMPARE(callWithToken(facade, TokenCall::accountData), std::nullopt);
        QCOMPARE(counted.reads, firstReads);

        Recorder logout(facade.logout());
        QVERIFY(logout.wait(kPatienceMs));
        const std::optional<platform::Error> afterLogout = callWithToken(facade, TokenCall::fileLink);
        QVERIFY(afterLogout && afterLogout->is<WSError>());
        QCOMPARE(*afterLogout->as<WSError>(), WSError::unknownLoginToken);
        QCOMPARE(counted.reads, firstReads);
    }

    // A stuck keyring: nothing waits on it past the time limit, its failure is said as such (never
    // as a missing login), nothing is sent, and the stored login stays for when it answers again.
    void stuckKeyringKeepsTheStoredLogin() {
        QVERIFY(logIn());
        const Stored before = Stored::now();
        m_service.clearRequests();
        const auto normal = platform::Keychain::timeout();
        platform::Keychain::setTimeoutForTesting(std::chrono::milliseconds(1500));
        WebshareService facade;
        {
            StuckKeyring keyring;
            QVERIFY(keyring.isStuck());
            QElapsedTimer clock;
            clock.start();
            Recorder check(facade.checkLogin());
            Recorder stream(facade.getStream(QStringLiteral("clip")));
            Recorder reconnect(facade.connectWithExistingData());
            QVERIFY2(clock.elapsed() < 1000, "asking must not wait on the keychain");
            QVERIFY(check.wait(10000) && stream.wait(10000) && reconnect.wait(10000));
            for (const auto &error : {check.error(), stream.error(), reconnect.error()}) {
                QVERIFY(error && error->is<platform::KeychainError>());
                QCOMPARE(error->as<platform::KeychainError>()->kind, platform::KeychainError::Kind::TimedOut);
            }
            QVERIFY(!facade.isLoggedIn());
            QCOMPARE(m_service.requestCount(), 0);
        }
        platform::Keychain::setTimeoutForTesting(normal);
        QVERIFY(Stored::now() == before);
        QVERIFY(findsStoredLogin(facade)); // read again now that it answers
        QCOMPARE(callWithToken(facade, TokenCall::fileLink), std::nullopt);
    }

    // The keyring gets stuck after the login was read: a login whose token cannot be kept fails
    // rather than being lost at the next start.
    void loginThatCannotBeKeptFails() {
        WebshareService facade;
        QVERIFY(!findsStoredLogin(facade));
        const auto normal = platform::Keychain::timeout();
        platform::Keychain::setTimeoutForTesting(std::chrono::milliseconds(800));
        StuckKeyring keyring;
        Recorder login(facade.connect(kName, kPassword, false));
        QVERIFY(login.wait(20000));
        keyring.resume();
        platform::Keychain::setTimeoutForTesting(normal);
        QVERIFY(failsWith(login, WSError::loginTokenNotStored));
        QCOMPARE(m_service.requestCount(), 2);
        QVERIFY(!facade.isLoggedIn());
    }

    void credentialsAreNeverPrinted() {
        static QStringList messages;
        messages.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { messages << m; });
        QVERIFY(logIn());
        const QString firstToken = *Stored::now().token;
        m_fixture.webshare->revokeToken(firstToken); // the renewal is printed about too
        WebshareService facade;
        Recorder stream(facade.getStream(QStringLiteral("clip")));
        QVERIFY(stream.wait(kPatienceMs));
        const QString token = *Stored::now().token;
        Recorder user(facade.getUserData());
        QVERIFY(user.wait(kPatienceMs));
        Recorder logout(facade.logout());
        QVERIFY(logout.wait(kPatienceMs));
        qInstallMessageHandler(previous);

        const QString appCredential = QStringLiteral("d2Vic2hhcmUtYXBwOnRlc3Q="); // CFBundleMirel of Info.plist
        for (const QString &line : std::as_const(messages)) {
            for (const QString &secret :
                 {kPassword, kHash, firstToken, token, appCredential, m_fixture.webshare->linkFor("clip")})
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(TestWebshareService)
#include "tst_webshareservice.moc"
