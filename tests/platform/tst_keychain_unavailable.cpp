// The keychain with no D-Bus session at all: every call reports an error, nothing is kept in clear
// text, and nothing hangs or crashes. With a session bus that answers as no bus does, the keychain's
// library fails at once, and the keychain's own look at the bus (is a Secret Service there?) leaves
// that bus alone: QtDBus's connect would hang on it.
#include "platform/Keychain.h"
#include "tests/tools/BusWork.h"
#include "tests/tools/Buses.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using platform::Keychain;
using platform::KeychainError;

class TestKeychainUnavailable : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
        QVERIFY(qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toLocal8Bit());
    }

    void everyCallReportsTheError() {
        const QString service = QStringLiteral("com.tavio.webshare");
        QElapsedTimer timer;
        timer.start();

        const auto write = Keychain::writeData(service, QStringLiteral("password"), kMarker);
        QVERIFY(write.has_value());
        QVERIFY(write->is<KeychainError>());
        QVERIFY(!write->description().isEmpty());

        const auto read = Keychain::readData(service, QStringLiteral("password"));
        QVERIFY(!read.ok()); // an error, not "no item"
        QVERIFY(read.error().is<KeychainError>());

        QVERIFY(Keychain::remove(service, QStringLiteral("password")).has_value());
        QVERIFY(timer.elapsed() < Keychain::timeout().count());
    }

    void aBusThatAnswersNonsenseIsNotConnectedTo() {
        tavio::test::HostileBus bus(tavio::test::HostileBus::Script::nonsense);
        QVERIFY(!bus.address().isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        const auto restore = qScopeGuard([] { qunsetenv("DBUS_SESSION_BUS_ADDRESS"); });
        QElapsedTimer timer;
        timer.start();
        const auto read = Keychain::readData(QStringLiteral("com.tavio.webshare"), QStringLiteral("password"));
        QVERIFY(!read.ok());
        QVERIFY(read.error().is<KeychainError>());
        QVERIFY2(read.error().as<KeychainError>()->kind != KeychainError::Kind::TimedOut,
                 qPrintable(read.error().description()));
        QVERIFY(timer.elapsed() < Keychain::timeout().count());
        QVERIFY2(!platform::busWorkRunning(), "a connect to the bus was left running");
    }

    void nothingIsStoredInClearText() {
        const QStringList roots{m_home.path(), qEnvironmentVariable("XDG_CONFIG_HOME"),
                                qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("XDG_CACHE_HOME")};
        for (const QString &root : roots) {
            QVERIFY(!root.isEmpty());
            QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                QVERIFY(file.open(QIODevice::ReadOnly));
                QVERIFY2(!file.readAll().contains(kMarker), qPrintable(file.fileName()));
            }
        }
    }

private:
    static constexpr char kMarker[] = "tavio-marker-b27d05e1";
    QTemporaryDir m_home;
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    TestKeychainUnavailable test;
    return tavio::test::endedWithoutBusWork(QTest::qExec(&test, argc, argv));
}
#include "tst_keychain_unavailable.moc"
