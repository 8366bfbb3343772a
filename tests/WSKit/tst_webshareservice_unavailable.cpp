#include "WSKit/WebshareService.h"
#include "WebshareFixture.h"
#include "platform/testing/Recorder.h"

#include <QTest>

using namespace WSKit;
using namespace wstest;
using platform::testing::Recorder;
using WSError = WebshareService::WSError;

namespace {
QStringList s_messages;
void collect(QtMsgType, const QMessageLogContext &, const QString &message) {
    s_messages << message;
}
} // namespace

// The Webshare facade with no keychain at all (no D-Bus session): every keychain read is printed
// and counts as absent, and a login whose token cannot be stored fails instead of reporting
// success. Nothing ends the program and no credential is printed.
class TestWebshareServiceUnavailable : public QObject {
    Q_OBJECT

    WebshareFixture m_fixture;

private slots:
    void initTestCase() { QVERIFY(m_fixture.start()); }
    void init() {
        m_fixture.reset();
        s_messages.clear();
    }

    void loginThatCannotBeStoredFails() {
        qInstallMessageHandler(collect);
        WebshareService facade;
        Recorder login(facade.connect(kName, kPassword, false));
        const bool done = login.wait();
        const bool loggedIn = facade.isLoggedIn();
        qInstallMessageHandler(nullptr);

        QVERIFY(done);
        QVERIFY(login.values().isEmpty());
        QVERIFY(login.error() && login.error()->is<WSError>());
        QCOMPARE(*login.error()->as<WSError>(), WSError::loginTokenNotStored);
        QCOMPARE(login.error()->description(), QStringLiteral("Your login could not be saved in the keychain."));
        QVERIFY(!loggedIn);
        QCOMPARE(m_fixture.service.requestCount(), 2); // the login itself went through

        QVERIFY(!s_messages.filter(QStringLiteral("[KeychainStore] Error: ")).isEmpty());
        const QStringList tokens = m_fixture.webshare->activeTokens();
        for (const QString &line : std::as_const(s_messages)) {
            QVERIFY2(!line.contains(kPassword) && !line.contains(kHash), qPrintable(line));
            for (const QString &token : tokens)
                QVERIFY2(!line.contains(token), qPrintable(line));
        }
    }

    void unreadableStoreCountsAsNoLogin() {
        qInstallMessageHandler(collect);
        WebshareService facade;
        Recorder reconnect(facade.connectWithExistingData());
        const bool done = reconnect.wait();
        Recorder stream(facade.getStream(QStringLiteral("clip")));
        const bool streamDone = stream.wait();
        qInstallMessageHandler(nullptr);

        QVERIFY(done && streamDone);
        QCOMPARE(*reconnect.error()->as<WSError>(), WSError::missingLoginCredentials);
        QCOMPARE(*stream.error()->as<WSError>(), WSError::unknownLoginToken);
        QCOMPARE(m_fixture.service.requestCount(), 0);
        QVERIFY(!s_messages.filter(QStringLiteral("[KeychainStore] Error: ")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWebshareServiceUnavailable)
#include "tst_webshareservice_unavailable.moc"
