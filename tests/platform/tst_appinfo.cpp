// The information property list reader: value types, "missing or not text", broken files, location.
#include "platform/AppInfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTest>

using platform::AppInfo;

namespace {

// Builds a path under the test data directory fixed at build time, without checking that the file
// exists, so the no-file case can use it too.
QString fixture(const char *name) {
    return QStringLiteral(TAVIO_TEST_DATA_DIR "/") + QLatin1String(name);
}

} // namespace

// Each test points AppInfo at a file either through setPathForTesting or through the
// TAVIO_INFO_PLIST variable.
class TestAppInfo : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test and clears both overrides, so that neither leaks into the next test.
    void cleanup() {
        AppInfo::setPathForTesting({});
        qunsetenv("TAVIO_INFO_PLIST");
    }

    // Each row names a key in types.plist and the value it must read as; integers must come back
    // as qint64, and a whole real such as 3.0 must stay a double.
    void valuesKeepTheirType_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("string") << "CFBundleShortVersionString" << QVariant(QStringLiteral("2.1"));
        QTest::newRow("entities") << "Escaped" << QVariant(QString::fromUtf8("Tom & <Jerry> č"));
        QTest::newRow("empty string") << "Empty" << QVariant(QString());
        QTest::newRow("integer") << "CFBundleVersion" << QVariant::fromValue(qint64(45));
        QTest::newRow("negative integer") << "Negative" << QVariant::fromValue(qint64(-7));
        QTest::newRow("real") << "Real" << QVariant(2.5);
        QTest::newRow("whole real stays real") << "WholeReal" << QVariant(3.0);
        QTest::newRow("true") << "Yes" << QVariant(true);
        QTest::newRow("false") << "No" << QVariant(false);
        QTest::newRow("date") << "Released" << QVariant(QDateTime(QDate(2023, 4, 5), QTime(6, 7, 8), Qt::UTC));
        // The length 8 covers the three escaped bytes plus "tavio"; without it, the constructor
        // would stop at the first zero byte.
        QTest::newRow("data") << "Blob" << QVariant(QByteArray("\x00\x01\xfftavio", 8));
        // A dict holding a list of text, an integer, an empty list and another dict, so that
        // containers are read recursively and their elements keep their types.
        const QVariantMap deep{{QStringLiteral("Deep"), true}};
        const QVariantList list{QStringLiteral("a"), QVariant::fromValue(qint64(1)), QVariantList(), deep};
        QTest::newRow("nested") << "Nested" << QVariant(QVariantMap{{QStringLiteral("List"), list}});
    }
    void valuesKeepTheirType() {
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        AppInfo::setPathForTesting(fixture("types.plist"));
        const std::optional<QVariantMap> info = AppInfo::mainInfo();
        QVERIFY(info);
        QVERIFY(info->contains(key));
        const QVariant actual = info->value(key);
        // The metatype is checked first, so a value with the right content but the wrong type,
        // such as an int where a qint64 is expected, still fails.
        QCOMPARE(actual.metaType(), expected.metaType());
        QCOMPARE(actual, expected);
    }

    // string returns text only for string values: empty text is still present text, while another
    // value type, a missing key, or a key that differs only in case gives no value.
    void stringIsOnlyForText_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("text") << "CFBundleShortVersionString" << std::optional<QString>(QStringLiteral("2.1"));
        QTest::newRow("empty text") << "Empty" << std::optional<QString>(QString());
        QTest::newRow("integer is not text") << "CFBundleVersion" << std::optional<QString>();
        QTest::newRow("bool is not text") << "Yes" << std::optional<QString>();
        QTest::newRow("dict is not text") << "Nested" << std::optional<QString>();
        QTest::newRow("missing key") << "CFBundleMirel" << std::optional<QString>();
        QTest::newRow("key match is exact") << "cfbundleshortversionstring" << std::optional<QString>();
    }
    void stringIsOnlyForText() {
        QFETCH(QString, key);
        QFETCH(std::optional<QString>, expected);
        AppInfo::setPathForTesting(fixture("types.plist"));
        QCOMPARE(AppInfo::string(key), expected);
    }

    // Every broken file, including one that declares entities, must make the whole list unreadable
    // rather than partly read.
    void unreadableListIsMissing_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("no file") << fixture("does-not-exist.plist");
        QTest::newRow("not well-formed") << fixture("malformed.plist");
        QTest::newRow("entity declarations") << fixture("entity.plist");
        QTest::newRow("root is not a dict") << fixture("array-root.plist");
        QTest::newRow("bad integer") << fixture("bad-integer.plist");
        QTest::newRow("key without value") << fixture("key-without-value.plist");
    }
    void unreadableListIsMissing() {
        QFETCH(QString, file);
        AppInfo::setPathForTesting(file);
        QVERIFY(!AppInfo::mainInfo());
        QVERIFY(!AppInfo::string(QStringLiteral("CFBundleVersion")));
    }

    // With no override, the path is Info.plist beside the executable; the environment variable
    // then redirects reading, and setPathForTesting wins over the variable while both are set.
    void locationOverridesAndDefault() {
        QCOMPARE(AppInfo::path(), QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Info.plist")));
        qputenv("TAVIO_INFO_PLIST", fixture("types.plist").toLocal8Bit());
        QCOMPARE(AppInfo::string(QStringLiteral("CFBundleShortVersionString")), QStringLiteral("2.1"));
        AppInfo::setPathForTesting(QStringLiteral(TAVIO_SOURCE_DIR "/Tavio_tvOS/Info.plist"));
        QCOMPARE(AppInfo::string(QStringLiteral("CFBundleShortVersionString")), QStringLiteral("1.0.0"));
    }

    // CFBundleMirel must be present as empty text in the shipped list, because an absent key gives
    // no value and that does not compare equal to an empty QString.
    void shippedListHoldsOnlyPlaceholders() {
        AppInfo::setPathForTesting(QStringLiteral(TAVIO_SOURCE_DIR "/Tavio_tvOS/Info.plist"));
        QCOMPARE(AppInfo::string(QStringLiteral("CFBundleShortVersionString")), QStringLiteral("1.0.0"));
        QCOMPARE(AppInfo::string(QStringLiteral("CFBundleVersion")), QStringLiteral("1"));
        QCOMPARE(AppInfo::string(QStringLiteral("CFBundleIdentifier")), QStringLiteral("com.tavio.tvos"));
        QCOMPARE(AppInfo::string(QStringLiteral("CFBundleMirel")), QString());
    }
};

QTEST_GUILESS_MAIN(TestAppInfo)
#include "tst_appinfo.moc"
