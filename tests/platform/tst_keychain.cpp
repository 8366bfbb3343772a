// Keychain round trips against the real Secret Service (gnome-keyring in a private D-Bus session).
#include "platform/Keychain.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/StuckKeyring.h"
#include "tests/tools/Patience.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>

using platform::Keychain;
using platform::KeychainError;
using platform::testing::Recorder;
using platform::testing::StuckKeyring;
using tavio::test::kPatienceMs;

namespace {

const QString kService = QStringLiteral("com.tavio.webshare");

// Every file under `root` whose bytes contain `needle`.
QStringList filesContaining(const QString &root, const QByteArray &needle) {
    QStringList hits;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            hits << file.fileName();
    }
    return hits;
}

} // namespace

class TestKeychain : public QObject {
    Q_OBJECT

private slots:
    void roundTripKeepsBytes_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::newRow("json text") << QByteArray("\"viewer\"") << QByteArray("null");
        QTest::newRow("non-ASCII, quotes, backslash")
            << QString::fromUtf8("\"Příliš žluťoučký kůň \\\"úpěl\\\" ďábelské ódy\"").toUtf8()
            << QString::fromUtf8("\"Ďábel\"").toUtf8();
        QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe zero", 9) << QByteArray("\n\r\t");
        QTest::newRow("empty") << QByteArray() << QByteArray("x");
    }
    // The GUI thread blocks in every call here: the round trip completes only because the keychain
    // thread runs qtkeychain's jobs and libsecret's callbacks on its own event loop.
    void roundTripKeepsBytes() {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        const QString account = QStringLiteral("roundTrip-") + QTest::currentDataTag();

        auto read = Keychain::readData(kService, account);
        QVERIFY(read.ok());
        QVERIFY(!read.value().has_value());

        QVERIFY(!Keychain::writeData(kService, account, first));
        read = Keychain::readData(kService, account);
        QVERIFY2(read.ok(), qPrintable(read.ok() ? QString() : read.error().description()));
        QCOMPARE(read.value(), std::optional<QByteArray>(first));

        // Overwrites the same item rather than adding a second one.
        QVERIFY(!Keychain::writeData(kService, account, second));
        QCOMPARE(Keychain::readData(kService, account).value(), std::optional<QByteArray>(second));

        QVERIFY(!Keychain::remove(kService, account));
        read = Keychain::readData(kService, account);
        QVERIFY(read.ok());
        QVERIFY(!read.value().has_value());
        QVERIFY(!Keychain::remove(kService, account)); // removing a missing item succeeds
    }

    void servicesKeepSeparateItems() {
        const QString other = QStringLiteral("com.tavio.opensubtitles");
        QVERIFY(!Keychain::writeData(kService, QStringLiteral("token"), "\"ws\""));
        QVERIFY(!Keychain::writeData(other, QStringLiteral("token"), "\"os\""));
        QCOMPARE(Keychain::readData(kService, QStringLiteral("token")).value(), std::optional<QByteArray>("\"ws\""));
        QCOMPARE(Keychain::readData(other, QStringLiteral("token")).value(), std::optional<QByteArray>("\"os\""));
        QVERIFY(!Keychain::remove(other, QStringLiteral("token")));
        QCOMPARE(Keychain::readData(kService, QStringLiteral("token")).value(), std::optional<QByteArray>("\"ws\""));
    }

    // The GUI thread and pool threads call at once; every call completes with its own answer.
    void callsFromSeveralThreadsAtOnce() {
        auto roundTrip = [](int i) {
            const QString account = QStringLiteral("thread-%1").arg(i);
            const QByteArray data = QByteArray::number(i * 7919);
            if (Keychain::writeData(kService, account, data))
                return false;
            const auto read = Keychain::readData(kService, account);
            return read.ok() && read.value() == std::optional<QByteArray>(data);
        };
        QList<QFuture<bool>> futures;
        for (int i = 0; i < 6; ++i)
            futures << QtConcurrent::run(roundTrip, i);
        QVERIFY(roundTrip(100));
        for (auto &future : futures)
            QVERIFY(future.result());
    }

    void secretIsNotStoredInClearText() {
        const QByteArray marker = "tavio-marker-4f1c9a7e";
        QVERIFY(!Keychain::writeData(kService, QStringLiteral("password"), marker));
        QCOMPARE(Keychain::readData(kService, QStringLiteral("password")).value(), std::optional<QByteArray>(marker));
        const QString home = qEnvironmentVariable("HOME");
        QVERIFY(!home.isEmpty());
        QCOMPARE(filesContaining(home, marker), QStringList());
    }

    // The publishers return at once and answer on the main thread.
    void publishersAnswerOnTheMainThread() {
        const QString account = QStringLiteral("later");
        Recorder write(Keychain::write(kService, account, "\"v\""));
        QVERIFY(write.wait(kPatienceMs));
        QVERIFY(write.finished());
        Recorder read(Keychain::read(kService, account));
        QVERIFY(read.wait(kPatienceMs));
        QCOMPARE(read.values(), QList<std::optional<QByteArray>>{QByteArray("\"v\"")});
        QCOMPARE(read.valueThreads().value(0), QThread::currentThread());
        Recorder erase(Keychain::erase(kService, account));
        QVERIFY(erase.wait(kPatienceMs) && erase.finished());
        Recorder gone(Keychain::read(kService, account));
        QVERIFY(gone.wait(kPatienceMs));
        QCOMPARE(gone.values(), QList<std::optional<QByteArray>>{std::nullopt});
    }

    // A keyring that takes calls and answers none: the caller's event loop keeps running, the read
    // fails as timed out after the limit, and the item is there once the keyring answers again.
    void stuckKeyringTimesOutWhileTheLoopRuns() {
        const QString account = QStringLiteral("stuck");
        QVERIFY(!Keychain::writeData(kService, account, "\"kept\""));
        const auto normal = Keychain::timeout();
        Keychain::setTimeoutForTesting(std::chrono::milliseconds(2000));
        StuckKeyring keyring;
        QVERIFY(keyring.isStuck());

        QElapsedTimer clock;
        clock.start();
        Recorder read(Keychain::read(kService, account));
        QVERIFY(clock.elapsed() < 1000); // far below the limit: asking did not wait
        // The loop runs throughout: a timer ticks with no gap near the limit.
        qint64 last = clock.elapsed(), longestGap = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, clock.elapsed() - last);
            last = clock.elapsed();
        });
        tick.start(20);
        QVERIFY(read.wait(10000));
        tick.stop();
        Keychain::setTimeoutForTesting(normal);
        keyring.resume();

        QVERIFY(clock.elapsed() >= 2000);
        QVERIFY2(longestGap < 1000, qPrintable(QString::number(longestGap)));
        QVERIFY(read.error() && read.error()->is<KeychainError>());
        QCOMPARE(read.error()->as<KeychainError>()->kind, KeychainError::Kind::TimedOut);
        QCOMPARE(Keychain::readData(kService, account).value(), std::optional<QByteArray>("\"kept\""));
    }

    // A keyring slower than the limit: the blocking read gives up at the limit. The keyring is
    // stopped rather than given a limit of nothing, which a fast answer could still beat when this
    // thread is descheduled between asking and waiting.
    void slowKeychainGivesTimeoutNotHang() {
        const auto normal = Keychain::timeout();
        Keychain::setTimeoutForTesting(std::chrono::milliseconds(100));
        StuckKeyring keyring;
        QVERIFY(keyring.isStuck());
        const auto read = Keychain::readData(kService, QStringLiteral("slow"));
        Keychain::setTimeoutForTesting(normal);
        keyring.resume();
        QVERIFY(!read.ok());
        QVERIFY(read.error().is<KeychainError>());
        QCOMPARE(read.error().as<KeychainError>()->kind, KeychainError::Kind::TimedOut);
        // The late answer is dropped and the next call works.
        QVERIFY(Keychain::readData(kService, QStringLiteral("slow")).ok());
    }
};

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
