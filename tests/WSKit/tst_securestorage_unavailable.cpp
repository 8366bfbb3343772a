/*
 * Runs WSStore with no reachable keychain and captures Qt's log through a message handler
 * installed only around each store call. A blocking read gives absent and logs one keychain error.
 * A read through the publisher fails with a KeychainError. A write returns false and logs one
 * error that contains no part of the written value.
 */
#include "WSKit/WSStore.h"
#include "platform/Keychain.h"
#include "platform/testing/Recorder.h"
#include "tests/tools/Patience.h"

#include <QTest>

using namespace WSKit;
using tavio::test::kPatienceMs;

namespace {
// This is a global because the message handler is a plain function pointer with nowhere to keep
// state; init clears it before each test.
QStringList s_messages;
void collect(QtMsgType, const QMessageLogContext &, const QString &message) {
    s_messages << message;
}
} // namespace

// With no keychain at all (no D-Bus session): reads are reported and read as absent, writes are
// reported without their value, and nothing ends the program.
class TestSecureStorageUnavailable : public QObject {
    Q_OBJECT

private slots:
    void init() { s_messages.clear(); }

    void readFailureIsReportedAndReadsAbsent() {
        // The previous handler is restored right after the call, so QTest's own output is not
        // captured.
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        const WSStore store;
        const std::optional<QString> token = store.token();
        qInstallMessageHandler(previous);

        QCOMPARE(token, std::nullopt);
        const QStringList lines = s_messages.filter(QStringLiteral("[KeychainStore] Error: "));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().startsWith(QStringLiteral("[KeychainStore] Error: ")));
    }

    // Without blocking, the failure is the keychain's error, never an absent value.
    void readLaterFailsWithTheKeychainsError() {
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        platform::testing::Recorder read(WSStore().read(WebshareKeychainKey::token));
        const bool done = read.wait(kPatienceMs);
        qInstallMessageHandler(previous);
        QVERIFY(done);
        QVERIFY(read.values().isEmpty());
        QVERIFY(read.error() && read.error()->is<platform::KeychainError>());
        QCOMPARE(s_messages.filter(QStringLiteral("[KeychainStore] Error: ")).size(), 1);
    }

    void writeFailureIsReportedWithoutTheValue() {
        const QString secret = QStringLiteral("s3cr3t-Heslo-ůž");
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        WSStore store;
        const bool stored = store.setPassword(secret);
        qInstallMessageHandler(previous);

        QVERIFY(!stored);
        QCOMPARE(s_messages.filter(QStringLiteral("[KeychainStore] Error: ")).size(), 1);
        // Each line is checked for both the full secret and its ASCII start, so a partly printed
        // value is caught too.
        for (const QString &line : std::as_const(s_messages))
            QVERIFY2(!line.contains(secret) && !line.contains(QStringLiteral("s3cr3t")), qPrintable(line));
    }
};

QTEST_GUILESS_MAIN(TestSecureStorageUnavailable)
#include "tst_securestorage_unavailable.moc"
