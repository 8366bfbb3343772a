#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <sys/types.h>

class QObject;

namespace walk {

// A private X server (Xvfb, 1920 × 1080 × 24) for the walk, so no other test's window can take the
// keyboard focus from the app. It picks a free display number itself (-displayfd), so parallel runs
// never race for one.
class XServer {
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    // Starts the server and waits until it takes connections; false when it cannot start.
    bool start();
    // ":N".
    QString display() const { return m_display; }

private:
    pid_t m_pid = -1;
    QString m_display;
};

// Runs the QtTest object that `make` builds for the display of a private X server started first, with
// the test's own GUI on that server too (for its screenshots).
int execOnXServer(int argc, char **argv, const std::function<std::unique_ptr<QObject>(const QString &display)> &make);

// The remote: key presses sent with xdotool through the XTEST extension, as a real keyboard sends
// them, to whichever window has the focus.
class Remote {
public:
    explicit Remote(QString display) : m_display(std::move(display)) {}

    // Gives the app's first visible window the keyboard focus; false when it has none yet.
    bool focusWindowOf(qint64 pid) const;
    // The process whose window has the keyboard focus; 0 when none has it.
    qint64 focusedProcess() const;
    // Presses and releases each key in turn ("Return", "Escape", "Right", ...).
    bool press(const QStringList &keys) const;
    // Presses the key `times` times.
    bool press(const QString &key, int times = 1) const;
    // Types text as key presses.
    bool type(const QString &text) const;
    // Holds the key down for `ms`, as a thumb resting on it does (the server's key repeat included),
    // then lets it go.
    bool hold(const QString &key, int ms) const;
    // Asks the app's first visible window to close (WM_DELETE_WINDOW), as a window manager's close
    // button does; false when it has none or the request could not be sent.
    bool closeWindowOf(qint64 pid) const;

private:
    bool xdotool(const QStringList &arguments, QByteArray *output = nullptr) const;
    // The app's first visible window; empty when it has none yet.
    QByteArray windowOf(qint64 pid) const;
    QString m_display;
};

// What a screenshot shows, measured in the 1920 × 1080 scene.
namespace look {
// Share (0..1) of pixels in `area` within `tolerance` of `colour` on each channel.
double share(const QImage &image, const QRect &area, QRgb colour, int tolerance = 12);
// Share of pixels in `area` that are not near black (any channel above 40).
double lit(const QImage &image, const QRect &area);
// Number of distinct hues (of 12 buckets of 30°) among saturated, lit pixels in `area`: a picture
// or video frame has many, a flat page one or two.
int hues(const QImage &image, const QRect &area);
// Number of pixel columns in `area` that are near white over at least `height` share of it: the sides
// of a focus outline, which text and pictures do not draw.
int outlineColumns(const QImage &image, const QRect &area, double height = 0.6);
// The bounding box of the tallest run of rows of `area` that each hold at least `minimum` near-white
// pixels: the face of a focused button or row, white under dark text. Empty when there is none.
QRect whiteBlock(const QImage &image, const QRect &area, int minimum);
} // namespace look

// What the app's screens show, recognised on a screenshot of the 1920 × 1080 scene.
namespace shows {
// The first home row's cards, under the tab bar and the row's title.
inline const QRect kFirstRow(0, 270, 1920, 340);
// The Webshare login: its green button under the two fields.
bool login(const QImage &image);
// The focused Play button's face on a title page; empty when it is not on screen.
QRect playButton(const QImage &image);
// The stream sheet with its first row focused.
bool streamSheet(const QImage &image);
// A moving, many-coloured picture in the middle of the screen (the sample clip playing).
bool picture(const QImage &image);
// The home rows: the first row's cards with their artwork, one of them focused.
bool homeRows(const QImage &image);
// The player's transport bar, dark across the foot of the screen.
bool transportBar(const QImage &image);
// The sample clip playing with the transport bar gone: the video's colours reach the foot of the screen.
bool pictureAlone(const QImage &image);
} // namespace shows

} // namespace walk
