// Device facts: the per-installation vendor identifier and the preferred languages.
#include "platform/Device.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <sys/utsname.h>

using platform::Device;

namespace {

// Device stores the identifier in this file under GenericDataLocation. init deletes it, so every
// test starts with no stored identifier.
QString identifierFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Tavio/tavio/identifierForVendor");
}

// Matches groups of 8-4-4-4-12 hex digits, anchored at both ends and upper case only, so a
// lower-case UUID fails.
bool isUpperCaseUuid(const QString &text) {
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return pattern.match(text).hasMatch();
}

// The identifier as a separate run of this program sees it.
QString identifierFromAnotherProcess() {
    // Runs this same binary with --print-identifier, which main handles before QTest starts. If
    // the run fails or times out after 30 s, a marker text carrying stderr is returned; it can
    // never equal a UUID, so the caller's QCOMPARE fails and shows why.
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-identifier")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<failed: %1>").arg(QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

} // namespace

class TestDevice : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and clears the in-memory cache, the language variable and the
    // stored file, so each test sees a fresh installation.
    void init() {
        Device::resetForTesting();
        qunsetenv("TAVIO_LANGUAGES");
        QFile::remove(identifierFile());
    }

    // The size is 36: 32 hex digits plus 4 hyphens. The second call is answered from the cache.
    // After resetForTesting the value is read back from the file, and another process reads the
    // same file.
    void identifierIsMadeOnceAndKept() {
        const std::optional<QString> first = Device::identifierForVendor();
        QVERIFY(first);
        QVERIFY2(isUpperCaseUuid(*first), qPrintable(*first));
        QCOMPARE(first->size(), 36);
        QCOMPARE(Device::identifierForVendor(), first);
        QVERIFY(QFile::exists(identifierFile()));

        // A restart: the cache is gone, the stored identifier stays.
        Device::resetForTesting();
        QCOMPARE(Device::identifierForVendor(), first);
        QCOMPARE(identifierFromAnotherProcess(), *first);
    }

    void newInstallationGetsANewRandomIdentifier() {
        const std::optional<QString> first = Device::identifierForVendor();
        QVERIFY(first);
        // Removing the file together with resetForTesting is what the code treats as a new
        // installation.
        QVERIFY(QFile::remove(identifierFile()));
        Device::resetForTesting();
        const std::optional<QString> second = Device::identifierForVendor();
        QVERIFY(second);
        QVERIFY(*second != *first); // random, not derived from the machine
    }

    // A stored text that is not a UUID is replaced by a new identifier, and that replacement is
    // stored, because after a reset the same value comes back.
    void damagedIdentifierIsReplaced() {
        QVERIFY(QDir().mkpath(QFileInfo(identifierFile()).path()));
        QFile file(identifierFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not-a-uuid\n");
        file.close();
        const std::optional<QString> identifier = Device::identifierForVendor();
        QVERIFY(identifier && isUpperCaseUuid(*identifier));
        Device::resetForTesting();
        QCOMPARE(Device::identifierForVendor(), identifier);
    }

    // The override accepts any text, and nullopt makes identifierForVendor report that there is no
    // identifier at all.
    void identifierCanBeOverriddenOrAbsentInTests() {
        Device::setIdentifierForVendorForTesting(QStringLiteral("00000000-0000-0000-0000-0000000000AB"));
        QCOMPARE(Device::identifierForVendor(), QStringLiteral("00000000-0000-0000-0000-0000000000AB"));
        Device::setIdentifierForVendorForTesting(std::nullopt);
        QCOMPARE(Device::identifierForVendor(), std::nullopt);
    }

    void modelIsTheMachineField() {
        struct utsname info = {};
        QCOMPARE(uname(&info), 0);
        // model() equals the machine field of uname, such as "x86_64".
        QCOMPARE(Device::model(), QString::fromLatin1(info.machine));
        QVERIFY(!Device::systemName().isEmpty());
        QVERIFY(!Device::systemVersion().isEmpty());
    }

    // The list is split on commas, each entry is trimmed and empty entries are dropped. For
    // example, " sk-SK , ,en " splits into " sk-SK ", " " and "en " and becomes sk-SK and en.
    void preferredLanguages_data() {
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("list") << QByteArray("cs-CZ,en") << QStringList{"cs-CZ", "en"};
        QTest::newRow("blanks and empty entries") << QByteArray(" sk-SK , ,en ") << QStringList{"sk-SK", "en"};
    }
    void preferredLanguages() {
        QFETCH(QByteArray, environment);
        QFETCH(QStringList, expected);
        qputenv("TAVIO_LANGUAGES", environment);
        QCOMPARE(Device::preferredLanguages(), expected);
        // The testing override wins over the TAVIO_LANGUAGES variable that is still set.
        Device::setPreferredLanguagesForTesting({QStringLiteral("de-DE")});
        QCOMPARE(Device::preferredLanguages(), QStringList{QStringLiteral("de-DE")});
    }

    // With no variable the languages come from the system; the POSIX locale name "C" must not
    // appear in the list.
    void systemLanguagesWithoutOverride() {
        const QStringList languages = Device::preferredLanguages();
        QVERIFY(!languages.isEmpty());
        QVERIFY(!languages.contains(QStringLiteral("C")));
    }
};

// A main of its own rather than QTEST_GUILESS_MAIN, so that the binary can also run as the child
// of identifierFromAnotherProcess. The QCoreApplication is created first because
// applicationFilePath needs it. The child exits with 1 when there is no identifier.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--print-identifier") == 0) {
        const std::optional<QString> identifier = Device::identifierForVendor();
        if (!identifier)
            return 1;
        std::fputs(qPrintable(*identifier + u'\n'), stdout);
        return 0;
    }
    TestDevice test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_device.moc"
