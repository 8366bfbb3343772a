#pragma once

// libVLC alone playing a link to its first picture: the floor of every play -> first picture figure.
// The picture goes to libVLC's memory output in our frame path's format and size, so nothing of Qt's
// is in the timing.

#include <QByteArray>
#include <QElapsedTimer>
#include <QTest>
#include <QUrl>

#include <vlc/vlc.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace bench {

// One I420 picture buffer at the video's own size that libVLC's memory output writes every picture
// into, as our frame path asks for I420 at that size too. `firstAt`: nanoseconds on `timer` when the
// first picture was displayed, -1 before.
struct OneBuffer {
    std::vector<unsigned char> bytes;
    std::size_t offsets[3] = {};
    std::atomic<qint64> firstAt{-1};
    QElapsedTimer timer;

    static unsigned setup(void **opaque, char *chroma, unsigned *width, unsigned *height, unsigned *pitches,
                          unsigned *lines) {
        auto *self = static_cast<OneBuffer *>(*opaque);
        std::memcpy(chroma, "I420", 4);
        std::size_t total = 0;
        for (int i = 0; i < 3; ++i) {
            pitches[i] = i == 0 ? *width : (*width + 1) / 2;
            lines[i] = i == 0 ? *height : (*height + 1) / 2;
            self->offsets[i] = total;
            total += std::size_t(pitches[i]) * lines[i];
        }
        self->bytes.assign(total, 0);
        return 1;
    }
    static void *lock(void *opaque, void **planes) {
        auto *self = static_cast<OneBuffer *>(opaque);
        for (int i = 0; i < 3; ++i)
            planes[i] = self->bytes.data() + self->offsets[i];
        return nullptr;
    }
    static void display(void *opaque, void *) {
        auto *self = static_cast<OneBuffer *>(opaque);
        if (self->timer.isValid()) {
            qint64 none = -1;
            self->firstAt.compare_exchange_strong(none, self->timer.nsecsElapsed());
        }
    }
};

// Milliseconds from play to the first picture libVLC displays through its memory output, in the same
// format and at the same size as ours; -1 when none comes within 10 s. `instance` is made
// beforehand, as the app's is.
inline double libvlcFirstPicture(libvlc_instance_t *instance, const QUrl &url) {
    OneBuffer picture;
    libvlc_media_t *media = libvlc_media_new_location(instance, url.toEncoded().constData());
    libvlc_media_player_t *player = libvlc_media_player_new_from_media(media);
    libvlc_media_release(media);
    libvlc_video_set_format_callbacks(player, &OneBuffer::setup, nullptr);
    libvlc_video_set_callbacks(player, &OneBuffer::lock, nullptr, &OneBuffer::display, &picture);
    picture.timer.start();
    libvlc_media_player_play(player);
    while (picture.firstAt.load() < 0 && picture.timer.elapsed() < 10000)
        QTest::qWait(1);
    libvlc_media_player_stop(player);
    libvlc_media_player_release(player);
    return picture.firstAt.load() < 0 ? -1 : double(picture.firstAt.load()) / 1e6;
}

// A libVLC instance of its own without sound or windows, released with it.
class LibVLCAlone {
public:
    LibVLCAlone() {
        const char *arguments[] = {"--no-xlib", "--quiet", "--aout=dummy"};
        m_instance = libvlc_new(3, arguments);
    }
    ~LibVLCAlone() {
        if (m_instance)
            libvlc_release(m_instance);
    }
    LibVLCAlone(const LibVLCAlone &) = delete;
    LibVLCAlone &operator=(const LibVLCAlone &) = delete;

    bool isValid() const { return m_instance != nullptr; }
    double firstPicture(const QUrl &url) const { return libvlcFirstPicture(m_instance, url); }

private:
    libvlc_instance_t *m_instance = nullptr;
};

} // namespace bench
