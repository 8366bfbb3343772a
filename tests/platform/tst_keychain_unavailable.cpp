// The keychain with no D-Bus session at all: every call reports an error, nothing is kept in clear
// text, and nothing hangs or crashes.
#include "platform/Keychain.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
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

QTEST_GUILESS_MAIN(TestKeychainUnavailable)
#include "tst_keychain_unavailable.moc"
