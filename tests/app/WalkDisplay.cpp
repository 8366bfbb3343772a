#include "tests/app/WalkDisplay.h"

#include <QColor>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace walk {

XServer::~XServer() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

bool XServer::start() {
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    const pid_t test = ::getpid();
    m_pid = ::fork();
    if (m_pid < 0)
        return false;
    if (m_pid == 0) {
        // The server ends with the test, also when the test is killed or aborts (its watchdog): left
        // running, it would keep the test's output open and CTest waiting for it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != test)
            ::_exit(0);
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                 "-noreset", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // The server writes its display number and a newline once it is ready for clients.
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (number.empty())
        return false;
    m_display = QStringLiteral(":") + QString::fromStdString(number);
    return true;
}

bool Remote::xdotool(const QStringList &arguments, QByteArray *output) const {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit)
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitCode() == 0;
}

int execOnXServer(int argc, char **argv, const std::function<std::unique_ptr<QObject>(const QString &)> &make) {
    XServer server;
    if (!server.start()) {
        std::fputs("the test needs Xvfb: could not start it\n", stderr);
        return 1;
    }
    qputenv("DISPLAY", server.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const std::unique_ptr<QObject> test = make(server.display());
    return QTest::qExec(test.get(), argc, argv);
}

QByteArray Remote::windowOf(qint64 pid) const {
    QByteArray windows;
    if (!xdotool(
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)},
            &windows))
        return {};
    return windows.trimmed().split('\n').value(0);
}

bool Remote::closeWindowOf(qint64 pid) const {
    bool ok = false;
    const xcb_window_t window = windowOf(pid).toUInt(&ok);
    if (!ok)
        return false;
    xcb_connection_t *connection = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
    const auto atom = [connection](const char *name) -> xcb_atom_t {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    };
    bool sent = false;
    if (!xcb_connection_has_error(connection)) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        // Checked and waited for: a request still unread when the connection closes can be dropped
        // with it by a busy server.
        xcb_generic_error_t *error = xcb_request_check(
            connection, xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                               reinterpret_cast<const char *>(&event)));
        sent = !error && event.type != XCB_ATOM_NONE && event.data.data32[0] != XCB_ATOM_NONE;
        std::free(error);
    }
    xcb_disconnect(connection);
    return sent;
}

bool Remote::focusWindowOf(qint64 pid) const {
    const QByteArray window = windowOf(pid);
    if (window.isEmpty())
        return false;
    // The pointer rests in the window too, for servers whose focus follows it.
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("960"), QStringLiteral("540")}) &&
           xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(window)});
}

qint64 Remote::focusedProcess() const {
    QByteArray pid;
    if (!xdotool({QStringLiteral("getwindowfocus"), QStringLiteral("getwindowpid")}, &pid))
        return 0;
    return pid.trimmed().toLongLong();
}

bool Remote::press(const QStringList &keys) const {
    // A short pause between presses, as a thumb on a remote leaves.
    return xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150")} + keys);
}

bool Remote::press(const QString &key, int times) const {
    QStringList keys;
    for (int i = 0; i < times; ++i)
        keys << key;
    return press(keys);
}

bool Remote::hold(const QString &key, int ms) const {
    // One xdotool run, so the time held does not depend on this process being scheduled.
    return xdotool({QStringLiteral("keydown"), key, QStringLiteral("sleep"), QString::number(ms / 1000.0),
                    QStringLiteral("keyup"), key});
}

bool Remote::type(const QString &text) const {
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), text});
}

namespace look {

namespace {
template <class F> void forEach(const QImage &image, const QRect &area, F f) {
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); y += 2) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); x += 2)
            f(line[x]);
    }
}
} // namespace

double share(const QImage &image, const QRect &area, QRgb colour, int tolerance) {
    qint64 all = 0;
    qint64 hits = 0;
    forEach(image, area, [&](QRgb p) {
        ++all;
        if (std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
            std::abs(qBlue(p) - qBlue(colour)) <= tolerance)
            ++hits;
    });
    return all ? double(hits) / double(all) : 0.0;
}

double lit(const QImage &image, const QRect &area) {
    qint64 all = 0;
    qint64 hits = 0;
    forEach(image, area, [&](QRgb p) {
        ++all;
        if (qRed(p) > 40 || qGreen(p) > 40 || qBlue(p) > 40)
            ++hits;
    });
    return all ? double(hits) / double(all) : 0.0;
}

int hues(const QImage &image, const QRect &area) {
    std::array<qint64, 12> buckets{};
    qint64 all = 0;
    forEach(image, area, [&](QRgb p) {
        ++all;
        const QColor c = QColor::fromRgb(p);
        if (c.hsvSaturation() > 80 && c.value() > 60 && c.hsvHue() >= 0)
            ++buckets[std::size_t(c.hsvHue() / 30)];
    });
    // A hue counts when at least 0.5 % of the area has it, so anti-aliased edges do not.
    int count = 0;
    for (const qint64 n : buckets)
        count += (all > 0 && n * 200 >= all) ? 1 : 0;
    return count;
}

int outlineColumns(const QImage &image, const QRect &area, double height) {
    const QRect r = area.intersected(image.rect());
    int columns = 0;
    for (int x = r.left(); x <= r.right(); ++x) {
        int white = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const QRgb p = image.pixel(x, y);
            white += (qRed(p) > 225 && qGreen(p) > 225 && qBlue(p) > 225) ? 1 : 0;
        }
        columns += white >= height * r.height() ? 1 : 0;
    }
    return columns;
}

QRect whiteBlock(const QImage &image, const QRect &area, int minimum) {
    const QRect r = area.intersected(image.rect());
    QRect tallest;
    QRect run;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int count = 0;
        int left = r.right();
        int right = r.left();
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = line[x];
            if (qRed(p) > 225 && qGreen(p) > 225 && qBlue(p) > 225) {
                ++count;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (count < minimum) {
            run = QRect();
            continue;
        }
        run |= QRect(QPoint(left, y), QPoint(right, y));
        if (run.height() > tallest.height())
            tallest = run;
    }
    return tallest;
}

} // namespace look

namespace shows {

namespace {
const QRgb kLoginGreen = qRgb(0x2B, 0xA8, 0x5F);
// The login button: the green bar under the two fields, in the middle of the scene.
const QRect kLoginButton(720, 560, 480, 380);
// The lower left of the title page, where the Play button is, white while it has the focus.
const QRect kPlayArea(0, 640, 700, 440);
// The middle column where the stream sheet shows its rows, the focused one white.
const QRect kStreamRows(360, 140, 1200, 800);
// The middle of the screen, where the player shows the video.
const QRect kPicture(480, 270, 960, 540);
// The foot of the screen, under the player's transport bar: the video's colours, or dark while the
// bar is shown.
const QRect kTransportBand(0, 1040, 1920, 36);
} // namespace

bool login(const QImage &image) {
    return look::share(image, kLoginButton, kLoginGreen) > 0.08;
}

QRect playButton(const QImage &image) {
    const QRect block = look::whiteBlock(image, kPlayArea, 150);
    return block.width() >= 280 && block.height() >= 60 && block.height() <= 130 ? block : QRect();
}

// The sheet is as tall as its rows, so the focused stream is looked for anywhere in its column: a white
// row across the sheet, as high as a row.
bool streamSheet(const QImage &image) {
    const QRect row = look::whiteBlock(image, kStreamRows, 400);
    return row.width() >= 1000 && row.height() >= 55 && row.height() <= 80;
}

bool picture(const QImage &image) {
    return look::hues(image, kPicture) >= 5;
}

bool homeRows(const QImage &image) {
    return look::hues(image, kFirstRow) >= 4 && look::outlineColumns(image, kFirstRow) >= 2;
}

bool transportBar(const QImage &image) {
    return look::lit(image, kTransportBand) < 0.2;
}

bool pictureAlone(const QImage &image) {
    return look::lit(image, kTransportBand) > 0.8 && picture(image);
}

} // namespace shows

} // namespace walk
