/*
 * Exercises platform::SecureStorage over the four Webshare keychain keys, and WSStore, against the
 * system keychain. Every value is stored as a JSON text under one account per key, all in one
 * service. Each test reads the raw item bytes back through platform::Keychain to see what was
 * really written. init removes all four items first, so every test starts with nothing stored.
 * Reads are checked both blocking (wrappedValue) and through the publisher that Recorder waits on.
 * A stuck keyring shows that a modify which cannot read writes nothing.
 */
#include "WSKit/WSStore.h"
#include "platform/Keychain.h"
#include "platform/SecureStorage.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/StuckKeyring.h"
#include "tests/tools/Patience.h"

#include <QScopeGuard>
#include <QTest>

#include <functional>

using namespace WSKit;
using tavio::test::kPatienceMs;

namespace {

// This is the service every Webshare item is kept under, and the one Text and WSStore use when no
// service is given.
const QString kService = QString::fromLatin1(kWebshareKeychainService);
using Text = platform::SecureStorage<WebshareKeychainKey, QString>;
using platform::testing::Recorder;
// One entry's in-place change and two-way binding on the store.
using Modify = std::function<bool(WSStore &, const WebshareStoring::Change &)>;
using Bind = std::function<WSStore::Entry::Binding(const WSStore &)>;

// The value as the publisher gives it, without blocking.
std::optional<QString> readLater(const Text &entry) {
    Recorder read(entry.read());
    return read.wait(kPatienceMs) && read.values().size() == 1 ? read.values().first()
                                                               : std::optional(QStringLiteral("<none>"));
}

// The item's bytes as the keychain holds them; nullopt when there is no item.
std::optional<QByteArray> rawItem(const QString &account, const QString &service = kService) {
    const auto data = platform::Keychain::readData(service, account);
    // Any failed read gives nullopt, not only a missing item.
    return data.ok() ? data.value() : std::nullopt;
}

} // namespace

// The keychain value wrapper over the Webshare keys, and the Webshare credential store, against the
// real Secret Service.
class TestSecureStorage : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Keychain calls return a failure as a true value, so !remove means the removal worked.
        for (const char *account : {"username", "password", "token", "passHash"})
            QVERIFY(!platform::Keychain::remove(kService, QString::fromLatin1(account)));
    }

    void missingItemReadsAbsentAndInitialValueIsNeverWritten() {
        // The first argument is an initial value that is neither returned for a missing item nor
        // written to the keychain.
        const Text token(QStringLiteral("initial"), WebshareKeychainKey::token);
        QCOMPARE(token.wrappedValue(), std::nullopt);
        QCOMPARE(rawItem(QStringLiteral("token")), std::nullopt);
    }

    void textsRoundTripAsJsonStrings_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("plain") << "jana" << QByteArray("\"jana\"");
        QTest::newRow("empty stays present") << "" << QByteArray("\"\"");
        // Items hold JSON encodings, so the quote and the backslash are escaped in the stored
        // bytes.
        QTest::newRow("quotes and backslash") << "a\"b\\c" << QByteArray("\"a\\\"b\\\\c\"");
        QTest::newRow("czech") << "Příliš žluťoučký kůň" << QByteArray("\"Příliš žluťoučký kůň\"");
        QTest::newRow("control characters") << "tab\there\nnext" << QByteArray("\"tab\\there\\nnext\"");
    }
    void textsRoundTripAsJsonStrings() {
        QFETCH(QString, text);
        QFETCH(QByteArray, json);
        const Text writer(std::nullopt, WebshareKeychainKey::password);
        QVERIFY(writer.setWrappedValue(text));
        QCOMPARE(rawItem(QStringLiteral("password")), json);

        // A second wrapper over the same service and key reads what the first wrote.
        const Text reader(std::nullopt, WebshareKeychainKey::password, kService);
        QCOMPARE(reader.wrappedValue(), text);
        QCOMPARE(readLater(reader), text);
        // The publisher writes the same bytes.
        QVERIFY(Recorder(reader.write(std::nullopt)).wait(kPatienceMs));
        QVERIFY(Recorder(writer.write(text)).wait(kPatienceMs));
        QCOMPARE(rawItem(QStringLiteral("password")), json);
    }

    void absentIsStoredAsNull() {
        const Text name(std::nullopt, WebshareKeychainKey::username);
        QVERIFY(name.setWrappedValue(QStringLiteral("jana")));
        QVERIFY(name.setWrappedValue(std::nullopt));
        QCOMPARE(name.wrappedValue(), std::nullopt);
        // Clearing keeps the item and stores JSON null instead of removing it; a removed item
        // would make rawItem give nullopt.
        QCOMPARE(rawItem(QStringLiteral("username")), QByteArray("null"));
    }

    void servicesAreSeparate() {
        const Text webshare(std::nullopt, WebshareKeychainKey::token);
        const Text other(std::nullopt, WebshareKeychainKey::token, QStringLiteral("com.tavio.opensubtitles"));
        QVERIFY(webshare.setWrappedValue(QStringLiteral("ws")));
        QVERIFY(other.setWrappedValue(QStringLiteral("os")));
        QCOMPARE(webshare.wrappedValue(), QStringLiteral("ws"));
        QCOMPARE(other.wrappedValue(), QStringLiteral("os"));
        // The test removes the other service's item itself, because init only clears items under
        // kService.
        QVERIFY(!platform::Keychain::remove(QStringLiteral("com.tavio.opensubtitles"), QStringLiteral("token")));
    }

    void modifyAndBindingGoToTheKeychain() {
        const Text name(std::nullopt, WebshareKeychainKey::username);
        QVERIFY(name.setWrappedValue(QStringLiteral("jan")));
        // modify passes the current value ("jan") to the closure by reference and stores whatever
        // it leaves ("jana"). The dereference relies on the value being present.
        QVERIFY(name.modify([](std::optional<QString> &value) { value = *value + QStringLiteral("a"); }));
        // The binding's get and set go to the same item as wrappedValue and setWrappedValue.
        const auto binding = name.projectedValue();
        QCOMPARE(binding.get(), QStringLiteral("jana"));
        QVERIFY(binding.set(QStringLiteral("petr")));
        QCOMPARE(name.wrappedValue(), QStringLiteral("petr"));
    }

    // An item damaged outside the program is reported and read as absent; the program goes on.
    void damagedItemReadsAbsent_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("not json") << QByteArray("jana");
        QTest::newRow("a number") << QByteArray("42");
        QTest::newRow("an object") << QByteArray("{\"a\":1}");
        QTest::newRow("two values") << QByteArray("\"a\",\"b\"");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("invalid utf-8") << QByteArray("\"\xff\xfe\"");
    }
    void damagedItemReadsAbsent() {
        QFETCH(QByteArray, data);
        QVERIFY(!platform::Keychain::writeData(kService, QStringLiteral("token"), data));
        // Each of the two reads below must log the format error once; QTest fails the test if an
        // ignored message never appears.
        for (int i = 0; i < 2; ++i)
            QTest::ignoreMessage(
                QtWarningMsg,
                "[KeychainStore] Error: The data couldn’t be read because it isn’t in the correct format.");
        // A blocking read of a fresh wrapper, then a read through its publisher; both must give
        // absent rather than an error.
        QCOMPARE(Text(std::nullopt, WebshareKeychainKey::token).wrappedValue(), std::nullopt);
        QCOMPARE(readLater(Text(std::nullopt, WebshareKeychainKey::token)), std::nullopt);
    }

    void keysAcceptExactlyTheirRawValues_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<WebshareKeychainKey>>("key");
        QTest::newRow("username") << "username" << std::optional(WebshareKeychainKey::username);
        QTest::newRow("password") << "password" << std::optional(WebshareKeychainKey::password);
        QTest::newRow("token") << "token" << std::optional(WebshareKeychainKey::token);
        QTest::newRow("passHash") << "passHash" << std::optional(WebshareKeychainKey::passHash);
        // Matching is exact, with no case folding and no trimming.
        QTest::newRow("case differs") << "passhash" << std::optional<WebshareKeychainKey>();
        QTest::newRow("blank") << " token" << std::optional<WebshareKeychainKey>();
        QTest::newRow("empty") << "" << std::optional<WebshareKeychainKey>();
    }
    void keysAcceptExactlyTheirRawValues() {
        QFETCH(QString, text);
        QFETCH(std::optional<WebshareKeychainKey>, key);
        QCOMPARE(webshareKeychainKey(text), key);
        // rawValue gives back exactly the accepted text for every valid key.
        if (key)
            QCOMPARE(rawValue(*key), text);
    }

    void storeEntriesModifyInPlaceAndBindTheirOwnItem_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<Modify>("modify");
        QTest::addColumn<Bind>("bind");
        // Each row pairs an account name with the store's modify and binding member functions for
        // that key, wrapped as std::function.
        QTest::newRow("username") << "username" << Modify(&WSStore::modifyUsername) << Bind(&WSStore::usernameBinding);
        QTest::newRow("password") << "password" << Modify(&WSStore::modifyPassword) << Bind(&WSStore::passwordBinding);
        QTest::newRow("token") << "token" << Modify(&WSStore::modifyToken) << Bind(&WSStore::tokenBinding);
        QTest::newRow("passHash") << "passHash" << Modify(&WSStore::modifyPassHash) << Bind(&WSStore::passHashBinding);
    }
    void storeEntriesModifyInPlaceAndBindTheirOwnItem() {
        QFETCH(QString, account);
        QFETCH(Modify, modify);
        QFETCH(Bind, bind);
        WSStore store;
        // The binding is taken before anything is stored and still sees later writes, so it does
        // not keep a copy of the value.
        const WSStore::Entry::Binding binding = bind(store);
        QCOMPARE(binding.get(), std::nullopt);
        QVERIFY(binding.set(QStringLiteral("jan")));
        QCOMPARE(rawItem(account), QByteArray("\"jan\""));

        // The change sees what is stored and its result is written back.
        std::optional<QString> seen;
        QVERIFY(modify(store, [&seen](std::optional<QString> &value) {
            seen = value;
            value = value.value_or(QString()) + QStringLiteral("a");
        }));
        QCOMPARE(seen, QStringLiteral("jan"));
        QCOMPARE(rawItem(account), QByteArray("\"jana\""));
        QCOMPARE(binding.get(), QStringLiteral("jana"));

        // The binding reads the item as it is now, whoever wrote it.
        QVERIFY(!platform::Keychain::writeData(kService, account, QByteArray("\"petr\"")));
        QCOMPARE(binding.get(), QStringLiteral("petr"));
        // Resetting the value inside the change stores JSON null, and the binding then reads
        // absent.
        QVERIFY(modify(store, [](std::optional<QString> &value) { value.reset(); }));
        QCOMPARE(rawItem(account), QByteArray("null"));
        QCOMPARE(binding.get(), std::nullopt);

        // Only the row's own account may have an item; init removed the other three and they must
        // still be missing.
        for (const char *other : {"username", "password", "token", "passHash"}) {
            if (account != QLatin1String(other))
                QCOMPARE(rawItem(QString::fromLatin1(other)), std::nullopt);
        }
    }

    // A keychain that does not answer the read: the change is not applied to a value taken for
    // absent and nothing is written over the item, even once the keychain answers again.
    void modifyThatCannotReadWritesNothing_data() { storeEntriesModifyInPlaceAndBindTheirOwnItem_data(); }
    void modifyThatCannotReadWritesNothing() {
        QFETCH(QString, account);
        QFETCH(Modify, modify);
        WSStore store;
        QVERIFY(!platform::Keychain::writeData(kService, account, QByteArray("\"secret\"")));
        const auto normal = platform::Keychain::timeout();
        // A short keychain timeout makes the stuck read fail in about a second. The guard restores
        // the normal timeout on every exit, including a failed QVERIFY.
        platform::Keychain::setTimeoutForTesting(std::chrono::milliseconds(1000));
        const auto restore = qScopeGuard([normal] { platform::Keychain::setTimeoutForTesting(normal); });
        platform::testing::StuckKeyring keyring;
        QVERIFY(keyring.isStuck());
        bool changed = false;
        // The closure resumes the keyring before setting "x". If the change ran at all, its write
        // would reach the item, and the check on the raw bytes would catch it.
        const bool written = modify(store, [&](std::optional<QString> &value) {
            changed = true;
            keyring.resume(); // a write now would reach the item
            value = QStringLiteral("x");
        });
        // The keyring is resumed here as well, for the case where the closure never ran, so
        // rawItem and later tests get answers.
        keyring.resume();
        QVERIFY(!written);
        QVERIFY(!changed);
        QCOMPARE(rawItem(account), QByteArray("\"secret\""));
    }

    void storeStartsEmptyAndSurvivesARestart() {
        {
            WSStore fresh;
            QCOMPARE(fresh.username(), std::nullopt);
            QCOMPARE(fresh.password(), std::nullopt);
            QCOMPARE(fresh.token(), std::nullopt);
            QCOMPARE(fresh.passHash(), std::nullopt);
            for (const char *account : {"username", "password", "token", "passHash"})
                QCOMPARE(rawItem(QString::fromLatin1(account)), std::nullopt);

            QVERIFY(fresh.setUsername(QStringLiteral("jana@example.cz")));
            QVERIFY(fresh.setPassword(QStringLiteral("heslo")));
            QVERIFY(fresh.setPassHash(QStringLiteral("0123456789abcdef0123456789abcdef01234567")));
            // An empty token is a present value, stored as an empty JSON text.
            QVERIFY(fresh.setToken(QString()));
        }
        // A new store on the same keychain reads what the destroyed one wrote, so nothing was kept
        // only in memory.
        const WSStore again;
        QCOMPARE(again.username(), QStringLiteral("jana@example.cz"));
        QCOMPARE(again.password(), QStringLiteral("heslo"));
        QCOMPARE(again.passHash(), QStringLiteral("0123456789abcdef0123456789abcdef01234567"));
        QCOMPARE(again.token(), QString()); // an empty text, not absent
        QVERIFY(again.token().has_value());
        QCOMPARE(rawItem(QStringLiteral("username")), QByteArray("\"jana@example.cz\""));
    }
};

QTEST_GUILESS_MAIN(TestSecureStorage)
#include "tst_securestorage.moc"
