#pragma once

// libVLC alone playing a link to its first picture: the floor of every play -> first picture figure.
// The picture goes to a small memory video output, so nothing of Qt's is in the timing.

#include <QByteArray>
#include <QElapsedTimer>
#include <QTest>
#include <QUrl>

#include <vlc/vlc.h>

#include <atomic>

namespace bench {

// Milliseconds from play to the first picture libVLC hands to its memory output; -1 when none comes
// within 10 s. `instance` is made beforehand, as the app's is.
inline double libvlcFirstPicture(libvlc_instance_t *instance, const QUrl &url) {
    struct State {
        std::atomic<qint64> at{-1};
        QElapsedTimer timer;
        QByteArray pixels = QByteArray(320 * 240 * 4, '\0');
    } state;
    libvlc_media_t *media = libvlc_media_new_location(instance, url.toEncoded().constData());
    libvlc_media_player_t *player = libvlc_media_player_new_from_media(media);
    libvlc_media_release(media);
    libvlc_video_set_callbacks(
        player,
        [](void *opaque, void **planes) -> void * {
            *planes = static_cast<State *>(opaque)->pixels.data();
            return nullptr;
        },
        nullptr,
        [](void *opaque, void *) {
            auto *s = static_cast<State *>(opaque);
            qint64 none = -1;
            s->at.compare_exchange_strong(none, s->timer.nsecsElapsed());
        },
        &state);
    libvlc_video_set_format(player, "RV32", 320, 240, 320 * 4);
    state.timer.start();
    libvlc_media_player_play(player);
    while (state.at.load() < 0 && state.timer.elapsed() < 10000)
        QTest::qWait(1);
    libvlc_media_player_stop(player);
    libvlc_media_player_release(player);
    return state.at.load() < 0 ? -1 : double(state.at.load()) / 1e6;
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
