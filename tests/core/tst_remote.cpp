// The remote's keys and the intents screens act on, and what a held Select, Play/Pause or Menu is:
// the events a window receives go through the application's one judge, and only a press that begins
// a new press, and its release, reach the screens, and are announced as the viewer's presses.
#include "Tavio_tvOS/core/Remote.h"
#include "tests/tools/Patience.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using tavio::Remote;
using tavio::test::kPatienceMs;

namespace {

// What reaches the window after the judge: "p<ms>" and "r<ms>" ("r<ms>L" when the release ends a
// long press).
class KeyLog : public QWindow {
public:
    QStringList delivered;

protected:
    void keyPressEvent(QKeyEvent *event) override { delivered.append(QStringLiteral("p%1").arg(event->timestamp())); }
    void keyReleaseEvent(QKeyEvent *event) override {
        const bool longPress = Remote::instance()->endsLongPress(event->key());
        delivered.append(QStringLiteral("r%1%2").arg(event->timestamp()).arg(longPress ? "L" : ""));
    }
};

// X's Select key: Qt gives it no key, only its keysym.
constexpr int kXSelect = 0;
constexpr quint32 kXSelectKeysym = 0xff60;

// Sends the events of a table row ("p" press, "r" release, then the timestamp in ms; "x" after it:
// from the window system, with a scan code; "+": flagged as a repeat; "f": the window lost the
// keyboard focus) to the window.
void play(QWindow &window, int key, const QString &events) {
    for (const QString &token : events.split(u' ')) {
        if (token == u"f") {
            QFocusEvent focusOut(QEvent::FocusOut);
            QCoreApplication::sendEvent(&window, &focusOut);
            continue;
        }
        const bool fromX = token.contains(u'x');
        const bool flagged = token.endsWith(u'+');
        QString digits = token.mid(1);
        digits.remove(u'x').remove(u'+');
        QKeyEvent event(token.startsWith(u'p') ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier,
                        fromX ? 36 : 0, key == kXSelect ? kXSelectKeysym : 0, 0, QString(), flagged);
        event.setTimestamp(digits.toULong());
        QCoreApplication::sendEvent(&window, &event);
    }
}

} // namespace

class TestRemote : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mapsKeysToIntents_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Remote::Intent>("intent");
        QTest::newRow("up") << int(Qt::Key_Up) << Remote::Up;
        QTest::newRow("down") << int(Qt::Key_Down) << Remote::Down;
        QTest::newRow("left") << int(Qt::Key_Left) << Remote::Left;
        QTest::newRow("right") << int(Qt::Key_Right) << Remote::Right;
        QTest::newRow("return") << int(Qt::Key_Return) << Remote::Select;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << Remote::Select;
        QTest::newRow("remote select") << int(Qt::Key_Select) << Remote::Select;
        QTest::newRow("escape is menu") << int(Qt::Key_Escape) << Remote::Menu;
        QTest::newRow("back is menu") << int(Qt::Key_Back) << Remote::Menu;
        QTest::newRow("space") << int(Qt::Key_Space) << Remote::PlayPause;
        QTest::newRow("media play") << int(Qt::Key_MediaPlay) << Remote::PlayPause;
        QTest::newRow("media toggle") << int(Qt::Key_MediaTogglePlayPause) << Remote::PlayPause;
        QTest::newRow("keyboard menu key") << int(Qt::Key_Menu) << Remote::ContextMenu;
        QTest::newRow("a letter means nothing") << int(Qt::Key_A) << Remote::None;
        QTest::newRow("tab means nothing") << int(Qt::Key_Tab) << Remote::None;
    }
    void mapsKeysToIntents() {
        QFETCH(int, key);
        QFETCH(Remote::Intent, intent);
        QCOMPARE(Remote::intentOf(key), intent);
    }

    void cleanup() { Remote::instance()->setHoldsBackReleasesForTesting(std::nullopt); }

    // Events as the window receives them from the X server ("x"), or made in the process (see play()).
    void heldKeyIsOnePress_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("delivered");
        const int ret = Qt::Key_Return;
        // A press and a release with nothing after them: their times decide, however late the
        // held-back release reaches the window.
        for (const int held : {300, 470, 490, 560}) {
            QTest::addRow("pressed and let go after %d ms", held)
                << ret << QStringLiteral("p0x r%1x").arg(held)
                << QStringLiteral("p0 r%1%2").arg(held).arg(held >= Remote::kLongPressInterval ? "L" : "");
        }
        QTest::newRow("a click") << ret << "p0 r120"
                                 << "p0 r120";
        QTest::newRow("two clicks") << ret << "p0x r90x p180x r260x"
                                    << "p0 r90 p180 r260";
        QTest::newRow("presses with no repeat flag, then the release") << ret << "p0 p40 p80 p520 p560 r700"
                                                                       << "p0 r700L";
        QTest::newRow("flagged repeat") << ret << "p0x r660x+ p660x+ r700x+ p700x+ r900x"
                                        << "p0 r900L";
        // The X server's pair for a held key, unflagged: its release is held back until its press
        // comes, and neither reaches a screen, so a hold is never cut short into a click.
        QTest::newRow("unflagged repeat pairs of the X server")
            << ret << "p0x r660x p660x r700x p700x r900x p1500x r1560x"
            << "p0 r900L p1500 r1560";
        QTest::newRow("a held key let go before the long-press time") << ret << "p0x r300x p300x r420x"
                                                                      << "p0 r420";
        // Boxes repeat a held key after 250 to 660 ms, every 40 ms: a hold of a second is one long
        // press whatever the delay.
        for (const int delay : {250, 300, 400, 660}) {
            QString events = QStringLiteral("p0x");
            for (int at = delay; at < 1000; at += 40)
                events += QStringLiteral(" r%1x p%1x").arg(at);
            QTest::addRow("held for a second, repeating after %d ms", delay) << ret << events + " r1000x"
                                                                             << "p0 r1000L";
        }
        // Events made in the process carry Qt's clock: two quick clicks may share a millisecond.
        QTest::newRow("clicks made in the process in one millisecond") << ret << "p5 r5 p5 r5"
                                                                       << "p5 r5 p5 r5";
        QTest::newRow("enter on its own") << int(Qt::Key_Enter) << "p0 p40 r600"
                                          << "p0 r600L";
        QTest::newRow("X's Select keysym held, pairs of the X server")
            << kXSelect << "p0x r300x p300x r340x p340x r600x"
            << "p0 r600L";
        QTest::newRow("a held key whose release went to another window") << ret << "p0 p40 f p3000 r3100"
                                                                         << "p0 p3000 r3100";
        QTest::newRow("a release held back when the window loses the focus") << ret << "p0x r300x f"
                                                                             << "p0 r300";
        // Play/Pause toggles and Menu goes back once per press of the key, however long it is held.
        for (const int key : {int(Qt::Key_Space), int(Qt::Key_MediaTogglePlayPause), int(Qt::Key_Escape)}) {
            const QString name = QKeySequence(key).toString();
            QTest::addRow("%s held, repeats unflagged", qPrintable(name)) << key << "p0 p40 p80 r120"
                                                                          << "p0 r120";
            QTest::addRow("%s held, pairs of the X server", qPrintable(name))
                << key << "p0x r300x p300x r340x p340x r380x p900x r960x"
                << "p0 r380 p900 r960";
        }
        QTest::newRow("arrows still repeat") << int(Qt::Key_Down) << "p0 p40 p80+ r120"
                                             << "p0 p40 p80 r120";
        QTest::newRow("arrows still repeat in pairs of the X server") << int(Qt::Key_Down) << "p0x r300x p300x r340x"
                                                                      << "p0 r300 p300 r340";
        QTest::newRow("letters still repeat") << int(Qt::Key_A) << "p0x r300x p300x r340x"
                                              << "p0 r300 p300 r340";
    }
    void heldKeyIsOnePress() {
        QFETCH(int, key);
        QFETCH(QString, events);
        QFETCH(QString, delivered);
        Remote::instance()->setHoldsBackReleasesForTesting(true); // the events are the X server's
        KeyLog window;
        QSignalSpy pressed(Remote::instance(), &Remote::pressed);
        play(window, key, events);
        // A release from the X server with nothing after it reaches the window a moment later.
        QTRY_COMPARE_WITH_TIMEOUT(window.delivered.join(u' '), delivered, kPatienceMs);
        // The viewer's presses are announced as the screens get them: never a held key's repeat.
        QCOMPARE(pressed.size(), window.delivered.filter(QRegularExpression(QStringLiteral("^p"))).size());
    }

    // X's Select key comes with no key, only its keysym: every window gets it as Select, with the rest
    // of the event as it came; a keysym that is not ours is left as it is.
    void xSelectReachesWindowsAsSelect_data() {
        QTest::addColumn<QEvent::Type>("type");
        QTest::addColumn<quint32>("keysym");
        QTest::addColumn<int>("delivered");
        QTest::newRow("press") << QEvent::KeyPress << kXSelectKeysym << int(Qt::Key_Select);
        QTest::newRow("release") << QEvent::KeyRelease << kXSelectKeysym << int(Qt::Key_Select);
        QTest::newRow("another keysym without a key") << QEvent::KeyPress << quint32(0x1008ff99) << 0;
    }
    void xSelectReachesWindowsAsSelect() {
        QFETCH(QEvent::Type, type);
        QFETCH(quint32, keysym);
        QFETCH(int, delivered);
        Remote::instance()->setHoldsBackReleasesForTesting(false);
        struct Window : QWindow {
            std::unique_ptr<QKeyEvent> got;
            bool event(QEvent *event) override {
                if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
                    got.reset(static_cast<QKeyEvent *>(event)->clone());
                return QWindow::event(event);
            }
        } window;
        QSignalSpy pressed(Remote::instance(), &Remote::pressed);
        QKeyEvent event(type, 0, Qt::ShiftModifier, 36, keysym, 0x1);
        event.setTimestamp(4242);
        QCoreApplication::sendEvent(&window, &event);
        QFocusEvent focusOut(QEvent::FocusOut); // nothing stays held for the next test
        QCoreApplication::sendEvent(&window, &focusOut);
        QVERIFY(window.got);
        QCOMPARE(window.got->key(), delivered);
        QCOMPARE(window.got->type(), type);
        QCOMPARE(window.got->modifiers(), Qt::ShiftModifier);
        QCOMPARE(window.got->nativeScanCode(), 36u);
        QCOMPARE(window.got->nativeVirtualKey(), keysym);
        QCOMPARE(window.got->nativeModifiers(), 0x1u);
        QCOMPARE(window.got->timestamp(), 4242u);
        QCOMPARE(pressed.size() == 1 ? pressed.constFirst().constFirst().toInt() : -1,
                 type == QEvent::KeyPress ? delivered : -1);
    }

    // A screen's hold timer that runs out while the release of a click is held back lets it go first;
    // a release that ends a long press, or of another key, stays held back.
    void heldBackClickGoesFirst_data() {
        QTest::addColumn<int>("released");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("goesFirst");
        QTest::addColumn<QString>("delivered");
        QTest::newRow("a click") << 490 << int(Qt::Key_Return) << true << "p0 r490";
        QTest::newRow("a long press") << 560 << int(Qt::Key_Return) << false << "p0 r560L";
        QTest::newRow("another key asked") << 490 << int(Qt::Key_Space) << false << "p0 r490";
    }
    void heldBackClickGoesFirst() {
        QFETCH(int, released);
        QFETCH(int, asked);
        QFETCH(bool, goesFirst);
        QFETCH(QString, delivered);
        Remote::instance()->setHoldsBackReleasesForTesting(true);
        KeyLog window;
        play(window, Qt::Key_Return, QStringLiteral("p0x r%1x").arg(released));
        QCOMPARE(window.delivered.join(u' '), QStringLiteral("p0"));
        QCOMPARE(Remote::instance()->releaseHeldClick(asked), goesFirst);
        if (goesFirst)
            QCOMPARE(window.delivered.join(u' '), delivered);
        QTRY_COMPARE_WITH_TIMEOUT(window.delivered.join(u' '), delivered, kPatienceMs);
    }

    // Other window systems flag a held key's repeats and send no unflagged pairs: a release is not
    // held back but reaches the window at once.
    void releasesAreNotHeldBackOffX_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("delivered");
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_Space), int(Qt::Key_Escape)}) {
            const QString name = QKeySequence(key).toString();
            QTest::addRow("%s clicked, then held", qPrintable(name)) << key << "p0x r490x p600x r660x+ p660x+ r1200x"
                                                                     << "p0 r490 p600 r1200L";
        }
    }
    void releasesAreNotHeldBackOffX() {
        QFETCH(int, key);
        QFETCH(QString, events);
        QFETCH(QString, delivered);
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            QSKIP("the window system is X");
        QCOMPARE(Remote::instance()->releaseHoldBack(), 0);
        KeyLog window;
        play(window, key, events);
        QCOMPARE(window.delivered.join(u' '), delivered);
    }
};

QTEST_MAIN(TestRemote)
#include "tst_remote.moc"
