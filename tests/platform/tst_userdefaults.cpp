// Stored preferences: typed round trips that survive a restart, under the exact key names.
#include "platform/UserDefaults.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

using platform::UserDefaults;

// Every slot goes through the shared standard instance; a fresh UserDefaults stands for the app
// after a restart.
class TestUserDefaults : public QObject {
    Q_OBJECT

private slots:
    // The preferences live in an app folder under the generic config location, as preferences.ini.
    void storedInTheAppsPreferencesFile() {
        QCOMPARE(UserDefaults::standard().fileName(),
                 QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                     QStringLiteral("/Tavio/preferences.ini"));
    }

    // Values are written through the shared instance and flushed by synchronize(), then read back
    // through a fresh instance, so only what reached the file counts. The 64-bit count must keep
    // all its bits, 0042 must stay text rather than become 42, and commas, semicolons, equals
    // signs and quotes must survive.
    void typesSurviveARestart() {
        UserDefaults &defaults = UserDefaults::standard();
        defaults.setValue(QStringLiteral("layout"), QStringLiteral("poster"));
        defaults.setValue(QStringLiteral("NetworkSpeed"), 12.345);
        defaults.setValue(QStringLiteral("count"), qint64(-9000000000));
        defaults.setValue(QStringLiteral("flag"), true);
        defaults.setValue(QStringLiteral("numberAsText"), QStringLiteral("0042"));
        defaults.setValue(QStringLiteral("withSlashAndComma"), QStringLiteral("a, b; c=d \"e\""));
        defaults.synchronize();

        const UserDefaults restarted; // a second instance reads the file afresh
        QCOMPARE(restarted.string(QStringLiteral("layout")), QStringLiteral("poster"));
        QCOMPARE(restarted.doubleValue(QStringLiteral("NetworkSpeed")), 12.345);
        QCOMPARE(restarted.integer(QStringLiteral("count")), qint64(-9000000000));
        QCOMPARE(restarted.boolean(QStringLiteral("flag")), true);
        QCOMPARE(restarted.string(QStringLiteral("numberAsText")), QStringLiteral("0042"));
        QCOMPARE(restarted.string(QStringLiteral("withSlashAndComma")), QStringLiteral("a, b; c=d \"e\""));
    }

    // A key never written gives an invalid variant, nullopt as a string, and zero or false from
    // the number and boolean getters.
    void absentKeysGiveEmptyValues() {
        const UserDefaults &defaults = UserDefaults::standard();
        QVERIFY(!defaults.contains(QStringLiteral("never")));
        QVERIFY(!defaults.value(QStringLiteral("never")).isValid());
        QCOMPARE(defaults.string(QStringLiteral("never")), std::nullopt);
        QCOMPARE(defaults.integer(QStringLiteral("never")), qint64(0));
        QCOMPARE(defaults.doubleValue(QStringLiteral("never")), 0.0);
        QCOMPARE(defaults.boolean(QStringLiteral("never")), false);
    }

    // A lookup under ImageQuality misses the key stored as imageQuality. Removing one key must
    // leave the other in place after a restart.
    void keysAreCaseSensitiveAndRemovable() {
        UserDefaults &defaults = UserDefaults::standard();
        defaults.setValue(QStringLiteral("imageQuality"), QStringLiteral("big"));
        defaults.setValue(QStringLiteral("fanartQuality"), QStringLiteral("small"));
        QCOMPARE(defaults.string(QStringLiteral("ImageQuality")), std::nullopt);
        defaults.remove(QStringLiteral("imageQuality"));
        defaults.synchronize();
        const UserDefaults restarted;
        QVERIFY(!restarted.contains(QStringLiteral("imageQuality")));
        QCOMPARE(restarted.string(QStringLiteral("fanartQuality")), QStringLiteral("small"));
    }

    // A stored text that is not a number reads as zero or false from the numeric getters, not as a
    // failure.
    void textThatIsNoNumberReadsAsZero() {
        UserDefaults &defaults = UserDefaults::standard();
        defaults.setValue(QStringLiteral("NetworkSpeed"), QStringLiteral("fast"));
        QCOMPARE(defaults.doubleValue(QStringLiteral("NetworkSpeed")), 0.0);
        QCOMPARE(defaults.integer(QStringLiteral("NetworkSpeed")), qint64(0));
        QCOMPARE(defaults.boolean(QStringLiteral("NetworkSpeed")), false);
    }
};

// Runs the slots with a non-GUI application object.
QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
