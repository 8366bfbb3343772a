#pragma once

#include <QObject>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

struct libvlc_media_player_t;
struct libvlc_media_t;

namespace tavio {

// The largest picture drawn: 8K either way round. A video of a crafted larger size would otherwise
// make every picture hundreds of megabytes.
inline constexpr int largestPictureSide = 7680;
inline constexpr int largestPictureShortSide = 4320;

// The size pictures are made at for a video seen at `visible` (its pixel aspect applied): each side
// rounded up to a whole even number, as 4:2:0 planes need. Empty when a side is under one pixel or
// the picture is larger than 8K (7680 x 4320, or 4320 x 7680 upright).
QSize pictureSize(const QSizeF &visible);

// Carries libVLC's decoded pictures into a QVideoSink. libVLC writes each picture straight into
// the mapped planes of a new QVideoFrame, so a picture is copied once (by libVLC, out of its
// decoder) and the frame itself goes to the sink. Pictures arrive on libVLC's video thread; the
// newest one is handed to the sink on the thread of `owner`, older ones not yet handed over are
// dropped.
class VLCVideoSinkBridge {
public:
    explicit VLCVideoSinkBridge(QObject *owner);
    ~VLCVideoSinkBridge();
    VLCVideoSinkBridge(const VLCVideoSinkBridge &) = delete;
    VLCVideoSinkBridge &operator=(const VLCVideoSinkBridge &) = delete;

    // Installs the video callbacks; before playback starts.
    void attach(libvlc_media_player_t *player);
    // The media whose video track gives the visible picture size.
    void setMedia(libvlc_media_t *media);
    // Owner's thread.
    void setSink(QVideoSink *sink);
    QVideoSink *sink() const { return m_sink; }

    // The format libVLC was last set up with (invalid before the first setup or after cleanup).
    QVideoFrameFormat format() const;
    // Whether libVLC has handed a picture of the current media for display. Any thread.
    bool hasShownPicture() const { return m_shownPicture.load(); }

private:
    // One picture libVLC got from lock(): the frame it writes into. libVLC unlocks a picture when it
    // is written and displays it afterwards (or never, when it drops it).
    struct Picture {
        QVideoFrame frame;
        bool unlocked = false;
    };

    static unsigned setup(void **opaque, char *chroma, unsigned *width, unsigned *height, unsigned *pitches,
                          unsigned *lines);
    static void cleanup(void *opaque);
    static void *lock(void *opaque, void **planes);
    static void unlock(void *opaque, void *picture, void *const *planes);
    static void display(void *opaque, void *picture);

    void deliverLatest();

    QObject *m_owner;
    QPointer<QVideoSink> m_sink;

    mutable std::mutex m_mutex;
    libvlc_media_t *m_media = nullptr;
    QVideoFrameFormat m_format;
    // Written into when no frame could be made, so libVLC never gets a null plane.
    std::vector<uchar> m_scratch;
    std::size_t m_planeOffsets[3] = {};
    // By the id handed to libVLC: a number, never an address, so a late or repeated id finds nothing.
    std::map<std::uintptr_t, Picture> m_pictures;
    std::uintptr_t m_nextId = 1;
    std::optional<QVideoFrame> m_latest;
    bool m_deliveryPending = false;
    std::atomic<bool> m_shownPicture{false};
};

} // namespace tavio
