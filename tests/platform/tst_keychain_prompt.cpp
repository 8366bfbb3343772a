// A keyring that asks the viewer in its own window: the real Secret Service (gnome-keyring in a
// private D-Bus session) with a locked default keyring, or none, and its real window (gcr-prompter on
// the test's display) answered as a viewer would, through xdotool.
#include "platform/Keychain.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/StuckKeyring.h"
#include "platform/testing/TestKeyring.h"
#include "tests/tools/Patience.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>

#include <chrono>
#include <optional>

using platform::Keychain;
using platform::KeychainError;
using platform::testing::KeyringWindow;
using platform::testing::Recorder;
using platform::testing::StuckKeyring;
using platform::testing::TestKeyring;
using tavio::test::kPatienceMs;
using namespace std::chrono_literals;

namespace {

const QString kService = QStringLiteral("com.tavio.webshare");
const QString kAccount = QStringLiteral("token");
const QByteArray kKept = "\"kept\"";
const QByteArray kNew = "\"new\"";

enum class Operation { read, write, remove };
// The keyring as the call finds it.
enum class Keyring {
    locked,            // the default keyring locked, the item in it
    lockedWithoutItem, // the default keyring locked, no such item
    noDefault,         // no default keyring
    lockedAndStopped,  // locked, and its daemon stopped: it answers nothing
};
enum class Viewer {
    unlocks,   // types the password (or chooses one for a new keyring) once the call's bound has passed
    closes,    // Menu (Escape)
    leavesIt,  // answers nothing while the call waits, and unlocks the keyring only afterwards
    isNotAsked // no window comes up
};
using Held = std::optional<QByteArray>;
// The call's answer: the data read, or nothing, or the kind of its failure.
using Failure = std::optional<KeychainError::Kind>;

// Every call as a read's publisher; a write or a removal gives nothing.
platform::Publisher<Held> call(Operation operation) {
    switch (operation) {
    case Operation::read:
        return Keychain::read(kService, kAccount);
    case Operation::write:
        return Keychain::write(kService, kAccount, kNew).map([](platform::Void) { return Held(); });
    case Operation::remove:
        break;
    }
    return Keychain::erase(kService, kAccount).map([](platform::Void) { return Held(); });
}

} // namespace

Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Keyring)
Q_DECLARE_METATYPE(Viewer)
Q_DECLARE_METATYPE(Held)
Q_DECLARE_METATYPE(Failure)

class TestKeychainPrompt : public QObject {
    Q_OBJECT

    // The bound for a keyring that does not answer, shorter here so that the viewer can be slower.
    static constexpr auto kLimit = 1500ms;

private slots:
    void cleanup() {
        Keychain::setTimeoutForTesting(5s);
        Keychain::setViewerWaitForTesting(2min);
        // A window a failed row left up goes, so that the next row's is its own.
        if (KeyringWindow::isUp())
            KeyringWindow::close(kPatienceMs);
    }

    void keyringAsksTheViewerAndTheCallSaysWhatHappened_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<Keyring>("keyring");
        QTest::addColumn<Viewer>("viewer");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<Held>("answer"); // what a read gives
        QTest::addColumn<Held>("held");   // what the keyring holds afterwards
        using K = KeychainError::Kind;
        QTest::newRow("read, unlocked") << Operation::read << Keyring::locked << Viewer::unlocks << Failure()
                                        << Held(kKept) << Held(kKept);
        QTest::newRow("read, closed") << Operation::read << Keyring::locked << Viewer::closes
                                      << Failure(K::AccessDenied) << Held() << Held(kKept);
        QTest::newRow("read of no such item asks nothing")
            << Operation::read << Keyring::lockedWithoutItem << Viewer::isNotAsked << Failure() << Held() << Held();
        QTest::newRow("write, unlocked") << Operation::write << Keyring::locked << Viewer::unlocks << Failure()
                                         << Held() << Held(kNew);
        QTest::newRow("write, closed") << Operation::write << Keyring::locked << Viewer::closes
                                       << Failure(K::AccessDenied) << Held() << Held(kKept);
        QTest::newRow("write, window left up") << Operation::write << Keyring::locked << Viewer::leavesIt
                                               << Failure(K::Unanswered) << Held() << Held(kKept);
        QTest::newRow("remove, unlocked")
            << Operation::remove << Keyring::locked << Viewer::unlocks << Failure() << Held() << Held();
        QTest::newRow("remove, closed") << Operation::remove << Keyring::locked << Viewer::closes
                                        << Failure(K::AccessDenied) << Held() << Held(kKept);
        QTest::newRow("write, no default keyring, one chosen")
            << Operation::write << Keyring::noDefault << Viewer::unlocks << Failure() << Held() << Held(kNew);
        QTest::newRow("write, no default keyring, closed")
            << Operation::write << Keyring::noDefault << Viewer::closes << Failure(K::AccessDenied) << Held() << Held();
        QTest::newRow("read, locked keyring stopped")
            << Operation::read << Keyring::lockedAndStopped << Viewer::isNotAsked << Failure(K::TimedOut) << Held()
            << Held(kKept);
    }
    void keyringAsksTheViewerAndTheCallSaysWhatHappened() {
        QFETCH(Operation, operation);
        QFETCH(Keyring, keyring);
        QFETCH(Viewer, viewer);
        QFETCH(Failure, failure);
        QFETCH(Held, answer);
        QFETCH(Held, held);
        QVERIFY2(!KeyringWindow::isUp(), "a keyring window is up before the call");

        if (keyring == Keyring::noDefault) {
            QVERIFY(TestKeyring::removeDefault());
        } else {
            const QString collection = TestKeyring::unlockedDefault();
            QVERIFY(!collection.isEmpty());
            QVERIFY(keyring == Keyring::lockedWithoutItem ? !Keychain::remove(kService, kAccount)
                                                          : !Keychain::writeData(kService, kAccount, kKept));
            QVERIFY(TestKeyring::lock(collection));
        }
        QVERIFY(TestKeyring::endPrompter(kPatienceMs));
        // A window left up is given a few seconds here; any other call would wait for it a long time.
        const auto viewerWait = viewer == Viewer::leavesIt ? 4s : 2min;
        Keychain::setTimeoutForTesting(kLimit);
        Keychain::setViewerWaitForTesting(viewerWait);
        std::optional<StuckKeyring> stopped;
        if (keyring == Keyring::lockedAndStopped) {
            stopped.emplace();
            QVERIFY(stopped->isStuck());
        }

        QElapsedTimer clock;
        clock.start();
        Recorder<Held> result(call(operation));
        if (viewer != Viewer::isNotAsked) {
            QVERIFY2(KeyringWindow::await(kPatienceMs), "the keyring's window did not come up");
            // The viewer is slower than the bound for a keyring that does not answer: the call waits.
            QVERIFY(QTest::qWaitFor([&] { return clock.elapsed() > 2 * kLimit.count(); }));
            QVERIFY2(!result.completed(), "the call did not wait for the viewer's answer");
        }
        if (viewer == Viewer::unlocks) {
            QVERIFY(keyring == Keyring::noDefault ? KeyringWindow::choose(TestKeyring::password(), kPatienceMs)
                                                  : KeyringWindow::unlock(TestKeyring::password(), kPatienceMs));
        } else if (viewer == Viewer::closes) {
            QVERIFY(KeyringWindow::close(kPatienceMs));
        }
        QVERIFY(result.wait(kPatienceMs + int(viewerWait.count())));
        const qint64 tookMs = clock.elapsed();
        stopped.reset();

        if (failure) {
            QVERIFY2(result.error() && result.error()->is<KeychainError>(),
                     qPrintable(result.error() ? result.error()->description() : QStringLiteral("no failure")));
            QCOMPARE(result.error()->as<KeychainError>()->kind, *failure);
        } else {
            QVERIFY2(!result.error(), qPrintable(result.error() ? result.error()->description() : QString()));
            QCOMPARE(result.values(), QList<Held>{answer});
        }
        if (viewer == Viewer::leavesIt) {
            QVERIFY2(tookMs >= viewerWait.count(), qPrintable(QString::number(tookMs)));
            // The window stays up (the keyring cannot take it down); unlocking the keyring now writes
            // nothing the caller was told was not written.
            QVERIFY(KeyringWindow::unlock(TestKeyring::password(), kPatienceMs));
            QVERIFY(QTest::qWaitFor([] { return !KeyringWindow::isUp(); }, kPatienceMs));
        }
        if (keyring == Keyring::lockedAndStopped) {
            QVERIFY2(
                tookMs < 10000,
                qPrintable(QStringLiteral("a keyring that answers nothing failed after %1 ms, not at its 1.5 s bound")
                               .arg(tookMs)));
        }
        if (viewer == Viewer::isNotAsked)
            QVERIFY(!KeyringWindow::isUp());
        if (keyring == Keyring::noDefault && failure)
            QVERIFY2(TestKeyring::defaultKeyring().isEmpty(), "a default keyring was made though the window closed");

        Keychain::setTimeoutForTesting(5s);
        QVERIFY(!TestKeyring::unlockedDefault().isEmpty());
        const auto now = Keychain::readData(kService, kAccount);
        QVERIFY2(now.ok(), qPrintable(now.ok() ? QString() : now.error().description()));
        QCOMPARE(now.value(), held);
    }

    // Calls that need the keyring's window while it is up wait for that one answer: one window, and
    // every call goes on once it is unlocked.
    void callsWhileTheWindowIsUpShareIt() {
        const QString collection = TestKeyring::unlockedDefault();
        QVERIFY(!collection.isEmpty());
        QVERIFY(!Keychain::writeData(kService, kAccount, kKept));
        QVERIFY(TestKeyring::lock(collection));
        QVERIFY(TestKeyring::endPrompter(kPatienceMs));
        Recorder<Held> first(Keychain::read(kService, kAccount));
        QVERIFY(KeyringWindow::await(kPatienceMs));
        Recorder<platform::Void> second(Keychain::write(kService, QStringLiteral("other"), kNew));
        Recorder<Held> third(Keychain::read(kService, kAccount));
        QVERIFY(KeyringWindow::unlock(TestKeyring::password(), kPatienceMs));
        // A call that had asked for a window of its own would still wait for it.
        QVERIFY(first.wait(kPatienceMs) && second.wait(kPatienceMs) && third.wait(kPatienceMs));
        QVERIFY(QTest::qWaitFor([] { return !KeyringWindow::isUp(); }, kPatienceMs));
        QCOMPARE(first.values(), QList<Held>{Held(kKept)});
        QVERIFY(second.finished());
        QCOMPARE(third.values(), QList<Held>{Held(kKept)});
        QCOMPARE(Keychain::readData(kService, QStringLiteral("other")).value(), Held(kNew));
    }
};

// A GUI application: its connection keeps the test's own X server up (it goes with its last client).
QTEST_MAIN(TestKeychainPrompt)
#include "tst_keychain_prompt.moc"
