#include "WSKit/WebshareService.h"
#include "WebshareFixture.h"
#include "platform/Keychain.h"
#include "platform/testing/Recorder.h"
#include "tests/tools/Patience.h"

#include <QTest>

using namespace WSKit;
using namespace wstest;
using platform::testing::Recorder;
using WSError = WebshareService::WSError;
using tavio::test::kPatienceMs;

namespace {
QStringList s_messages;
void collect(QtMsgType, const QMessageLogContext &, const QString &message) {
    s_messages << message;
}
} // namespace

// The Webshare facade with no keychain at all (no D-Bus session): a keychain that cannot be read is
// never taken for "no login": every operation that needs the stored login fails with the keychain's
// error, at once and before anything is sent. Nothing ends the program and no credential is printed.
class TestWebshareServiceUnavailable : public QObject {
    Q_OBJECT

    WebshareFixture m_fixture;

private slots:
    void initTestCase() { QVERIFY(m_fixture.start()); }
    void init() {
        m_fixture.reset();
        s_messages.clear();
    }

    void unreadableStoreIsNoMissingLogin() {
        qInstallMessageHandler(collect);
        WebshareService facade;
        Recorder check(facade.checkLogin());
        Recorder login(facade.connect(kName, kPassword, false));
        Recorder reconnect(facade.connectWithExistingData());
        Recorder stream(facade.getStream(QStringLiteral("clip")));
        Recorder user(facade.getUserData());
        const bool done = check.wait(kPatienceMs) && login.wait(kPatienceMs) && reconnect.wait(kPatienceMs) &&
                          stream.wait(kPatienceMs) && user.wait(kPatienceMs);
        qInstallMessageHandler(nullptr);

        QVERIFY(done);
        for (const auto &error : {check.error(), login.error(), reconnect.error(), stream.error(), user.error()})
            QVERIFY2(error && error->is<platform::KeychainError>(), qPrintable(error ? error->description() : ""));
        QVERIFY(!facade.isLoggedIn());
        QCOMPARE(m_fixture.service.requestCount(), 0);
        QVERIFY(!s_messages.filter(QStringLiteral("[KeychainStore] Error: ")).isEmpty());
        for (const QString &line : std::as_const(s_messages))
            QVERIFY2(!line.contains(kPassword) && !line.contains(kHash), qPrintable(line));
    }
};

QTEST_GUILESS_MAIN(TestWebshareServiceUnavailable)
#include "tst_webshareservice_unavailable.moc"
