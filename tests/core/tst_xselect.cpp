// A remote whose OK is X's Select keysym, pressed for real: a keycode of the test's X server is given
// the Select keysym, xdotool presses and lets go of it through XTEST, and the window gets Select both
// times, as a screen's Keys handler would.
#include "Tavio_tvOS/core/Remote.h"
#include "tests/tools/Patience.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

using tavio::Remote;
using tavio::test::kPatienceMs;

namespace {

// Gives a free keycode of the running X server the Select keysym, has xdotool press and release
// it, and checks what the window receives. mapSelect reads the server's whole keyboard mapping,
// takes the highest keycode with no keysyms and rebinds it, waiting until the server confirms the
// change. The test slot then needs an active window before xdotool runs, because the generated
// keys go to the focused window. It checks that the log holds exactly a press and then a release
// of Qt::Key_Select, and that Remote takes that key as its Select intent.
constexpr xcb_keysym_t kSelectKeysym = 0xff60;

// Stores each press and release in the order they arrive, as the event type and the Qt key, so the
// test can check both the order and the key.
class KeyLog : public QWindow {
public:
    QList<std::pair<QEvent::Type, int>> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys.append({event->type(), event->key()}); }
    void keyReleaseEvent(QKeyEvent *event) override { keys.append({event->type(), event->key()}); }
};

// Gives the first keycode without any keysym the Select keysym; 0 when none is free.
xcb_keycode_t mapSelect(xcb_connection_t *connection) {
    const xcb_setup_t *setup = xcb_get_setup(connection);
    // The keycode range includes both ends, so keycodes 8 to 255 give 248 entries, which fits the
    // 8-bit count of the request.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, uint8_t(count)), nullptr);
    // Without a reply the mapping can't be read, so 0 is returned and the caller's QVERIFY fails
    // instead of pressing a key that has no binding.
    if (!reply)
        return 0;
    const int perCode = reply->keysyms_per_keycode;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
    xcb_keycode_t free = 0;
    // Scans from the highest keycode down and stops at the first empty one; a found keycode is at
    // least min_keycode, so 0 can stand for none found.
    for (int i = count - 1; i >= 0 && !free; --i) {
        bool empty = true;
        for (int j = 0; j < perCode; ++j)
            empty = empty && syms[i * perCode + j] == 0;
        if (empty)
            free = xcb_keycode_t(setup->min_keycode + i);
    }
    // The reply comes from malloc inside xcb and owns the syms array, so nothing reads syms after
    // this point.
    std::free(reply);
    if (!free)
        return 0;
    // The new row keeps the server's width, with Select in the first column and every other column
    // empty.
    std::vector<xcb_keysym_t> select(size_t(perCode), 0);
    select[0] = kSelectKeysym;
    // A checked request followed by xcb_request_check waits for the server's answer, so the new
    // binding is in place before xdotool looks up Select.
    xcb_generic_error_t *error = xcb_request_check(
        connection, xcb_change_keyboard_mapping_checked(connection, 1, free, uint8_t(perCode), select.data()));
    const bool mapped = !error;
    std::free(error);
    return mapped ? free : 0;
}

} // namespace

class TestXSelect : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSelectPressOfTheXServerIsSelect() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY(x11 && x11->connection());
        Remote::instance();
        KeyLog window;
        window.resize(320, 240);
        window.show();
        window.requestActivate();
        // Keys sent through XTEST go to the focused window, so the log stays empty unless this
        // window is active.
        QVERIFY(QTest::qWaitForWindowActive(&window, kPatienceMs));

        QVERIFY(mapSelect(x11->connection()));
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Select")});
        // On failure the message shows xdotool's stderr, for example when xdotool is not
        // installed.
        QVERIFY2(xdotool.waitForFinished(30000) && xdotool.exitCode() == 0, xdotool.readAllStandardError().constData());
        // X events arrive asynchronously after xdotool exits, so this polls until both the press
        // and the release have been logged.
        QTRY_COMPARE_WITH_TIMEOUT(window.keys.size(), 2, 30000);
        QCOMPARE(window.keys.at(0), std::make_pair(QEvent::KeyPress, int(Qt::Key_Select)));
        QCOMPARE(window.keys.at(1), std::make_pair(QEvent::KeyRelease, int(Qt::Key_Select)));
        QCOMPARE(Remote::intentOf(window.keys.at(0).second), Remote::Select);
    }
};

QTEST_MAIN(TestXSelect)
#include "tst_xselect.moc"
