// A login with no keyring to reach: no session bus, a bus address nobody listens on, or a bus on which
// no Secret Service runs or can be started. Nothing can be kept, and waiting will not help, so the
// login screen says that no keyring is running, not that it did not answer.
#include "Tavio_tvOS/core/AppState.h"
#include "Tavio_tvOS/core/DependencyManager.h"
#include "Tavio_tvOS/core/Localization.h"
#include "Tavio_tvOS/core/LoginScreenViewModel.h"
#include "Tavio_tvOS/settings/SettingStore.h"
#include "WSKit/WebshareService.h"
#include "platform/Config.h"
#include "platform/Keychain.h"
#include "tests/tools/Patience.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using tavio::test::kPatienceMs;

class TestLoginNoKeyring : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    tavio::SettingStore m_store;
    tavio::InterfaceConfiguration m_configuration{m_store};
    tavio::SubtitlesConfiguration m_subtitles;
    std::shared_ptr<tavio::AppState> m_state = std::make_shared<tavio::AppState>(
        tavio::ActivityOverlayView::OverlayState::hide(), false, &m_configuration, &m_subtitles);
    QProcess m_bus;
    int m_deadSocket = -1;

    // A socket file that takes no connection: bound, never listening.
    QString deadSocketAddress() {
        const QByteArray path = QFile::encodeName(m_dir.filePath(u"dead-bus"_s));
        m_deadSocket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (m_deadSocket < 0 || ::bind(m_deadSocket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            return {};
        return u"unix:path="_s + QString::fromLocal8Bit(path);
    }

    // A bus of its own with no services to start.
    QString busWithoutServices() {
        QFile config(m_dir.filePath(u"bus.conf"_s));
        if (!config.open(QIODevice::WriteOnly))
            return {};
        config.write("<busconfig><type>session</type><listen>unix:dir=" + QFile::encodeName(m_dir.path()) +
                     "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                     "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
        config.close();
        m_bus.start(u"dbus-daemon"_s, {u"--config-file="_s + config.fileName(), u"--nofork"_s, u"--print-address=1"_s});
        if (!QTest::qWaitFor([this] { return m_bus.canReadLine(); }, kPatienceMs))
            return {};
        return QString::fromUtf8(m_bus.readLine().trimmed());
    }

private slots:
    void initTestCase() {
        QVERIFY(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
        QVERIFY(qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(m_dir.isValid());
        tavio::StringTable::setLocalization(u"en"_s);
        // A Webshare host that refuses at once: the login must fail on the keyring before it.
        platform::Config::setForTesting(u"services/webshare"_s, u"http://127.0.0.1:9"_s);
        tavio::Resolver::shared().add(m_state);
        tavio::Resolver::shared().add(std::make_shared<WSKit::WebshareService>());
    }
    void cleanupTestCase() {
        if (m_deadSocket >= 0)
            ::close(m_deadSocket);
        m_bus.terminate();
        m_bus.waitForFinished();
    }

    void loginSaysNoKeyringRuns_data() {
        QTest::addColumn<QString>("bus"); // "none", "dead" or "bare"
        QTest::newRow("no session bus") << u"none"_s;
        QTest::newRow("a bus address nobody listens on") << u"dead"_s;
        QTest::newRow("a bus without a Secret Service") << u"bare"_s;
    }
    void loginSaysNoKeyringRuns() {
        QFETCH(QString, bus);
        const QString address = bus == u"dead"_s   ? deadSocketAddress()
                                : bus == u"bare"_s ? busWithoutServices()
                                                   : QString();
        QVERIFY(bus == u"none"_s || !address.isEmpty());
        if (address.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

        tavio::LoginScreenViewModel model;
        model.login(u"demo"_s, u"demo"_s);
        QTRY_VERIFY_WITH_TIMEOUT(model.error().has_value(), kPatienceMs);
        const auto *keychain = model.error()->as<platform::KeychainError>();
        QVERIFY2(keychain, qPrintable(model.error()->description()));
        QCOMPARE(keychain->kind, platform::KeychainError::Kind::NoKeychain);
        QCOMPARE(model.errorMessage(), u"No keyring (Secret Service) is running, so no login can be kept or used."_s);
        QVERIFY(!m_state->isLoggedIn());
    }
};

QTEST_GUILESS_MAIN(TestLoginNoKeyring)
#include "tst_login_nokeyring.moc"
