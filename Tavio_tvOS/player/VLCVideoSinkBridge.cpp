/*
 * Carries libVLC's software video output into a QVideoSink through libVLC's callback rendering.
 * attach() installs the callbacks: setup() picks the picture size and plane layout, lock() hands
 * libVLC the planes of a newly mapped QVideoFrame under a numeric id, unlock() marks it written,
 * and display() keeps it as the newest frame and posts one deliverLatest() to the owner's thread.
 * m_mutex guards everything the video thread and the owner's thread share: media, format, scratch
 * buffer, pictures and the newest frame. setMedia() holds its own reference on the media so
 * setup() can read its track size.
 */
#include "Tavio_tvOS/player/VLCVideoSinkBridge.h"

#include "Tavio_tvOS/player/PlayerLogging.h"

#include <vlc/vlc.h>

#include <cmath>
#include <cstring>

namespace tavio {

namespace {

// The number of pictures setup() tells libVLC its pool holds.
constexpr unsigned pictureCount = 3;

// The size the picture is meant to be seen at: the video track's size with its pixel aspect
// applied, not the decoder's padded buffer. Falls back to the decoder's size without a track.
QSizeF visibleSize(libvlc_media_t *media, unsigned width, unsigned height) {
    // Starts from the decoder's size, which is returned unchanged when there is no media or no
    // video track with both sides set.
    QSizeF size(width, height);
    if (!media)
        return size;
    libvlc_media_track_t **tracks = nullptr;
    const unsigned count = libvlc_media_tracks_get(media, &tracks);
    for (unsigned i = 0; i < count; ++i) {
        const libvlc_media_track_t *track = tracks[i];
        if (track->i_type != libvlc_track_video || !track->video->i_width || !track->video->i_height)
            continue;
        size = QSizeF(track->video->i_width, track->video->i_height);
        const unsigned num = track->video->i_sar_num;
        const unsigned den = track->video->i_sar_den;
        // Only the width takes the sample aspect ratio: 720 x 576 at 16:15 gives 768 x 576. A
        // ratio of 1:1 or a zero part leaves it as is.
        if (num && den && num != den)
            size.setWidth(size.width() * num / den);
        // The first usable video track decides.
        break;
    }
    // Released with the count libVLC returned, also when that count is zero.
    libvlc_media_tracks_release(tracks, count);
    return size;
}

} // namespace

QSize pictureSize(const QSizeF &visible) {
    // Compared before rounding, so a crafted size cannot wrap around into a small one.
    const double longSide = std::max(visible.width(), visible.height());
    const double shortSide = std::min(visible.width(), visible.height());
    // The negated test also rejects NaN. The long side is held to 7680 and the short side to 4320,
    // so either orientation passes.
    if (!(shortSide >= 1) || longSide > largestPictureSide || shortSide > largestPictureShortSide)
        return {};
    // Rounded to the nearest whole number, then up to even: 767.4 becomes 767, then 768; 1080
    // stays 1080.
    const auto even = [](double side) { return (int(qRound64(side)) + 1) & ~1; };
    return QSize(even(visible.width()), even(visible.height()));
}

VLCVideoSinkBridge::VLCVideoSinkBridge(QObject *owner) : m_owner(owner) {}

VLCVideoSinkBridge::~VLCVideoSinkBridge() {
    // Gives back the bridge's own reference on the media.
    setMedia(nullptr);
}

void VLCVideoSinkBridge::attach(libvlc_media_player_t *player) {
    // `this` is the opaque pointer every callback receives, so the bridge has to outlive the
    // player's video output.
    libvlc_video_set_callbacks(player, &VLCVideoSinkBridge::lock, &VLCVideoSinkBridge::unlock,
                               &VLCVideoSinkBridge::display, this);
    libvlc_video_set_format_callbacks(player, &VLCVideoSinkBridge::setup, &VLCVideoSinkBridge::cleanup);
}

void VLCVideoSinkBridge::setMedia(libvlc_media_t *media) {
    // A new media starts with no picture shown, so hasShownPicture() speaks of this media only.
    m_shownPicture = false;
    // Retain and release happen outside m_mutex, and only the pointer swap is locked; setup()
    // reads m_media under the same mutex.
    if (media)
        libvlc_media_retain(media);
    libvlc_media_t *old = nullptr;
    {
        std::lock_guard guard(m_mutex);
        old = std::exchange(m_media, media);
    }
    if (old)
        libvlc_media_release(old);
}

void VLCVideoSinkBridge::setSink(QVideoSink *sink) {
    m_sink = sink;
}

QVideoFrameFormat VLCVideoSinkBridge::format() const {
    std::lock_guard guard(m_mutex);
    return m_format;
}

// libVLC's video thread, when a video output opens (several times per playback, for each output
// it tries). Asks for planar 4:2:0 at the visible size in the exact plane layout of a QVideoFrame.
unsigned VLCVideoSinkBridge::setup(void **opaque, char *chroma, unsigned *width, unsigned *height, unsigned *pitches,
                                   unsigned *lines) {
    // For setup() libVLC passes the address of the opaque pointer, not the pointer itself.
    auto *self = static_cast<VLCVideoSinkBridge *>(*opaque);
    libvlc_media_t *media = nullptr;
    {
        // Retained under the lock, so a setMedia() on another thread cannot release it while its
        // tracks are read.
        std::lock_guard guard(self->m_mutex);
        media = self->m_media;
        if (media)
            libvlc_media_retain(media);
    }
    // A media object call, not a player call: it takes none of the locks the player's threads hold.
    const QSizeF visible = visibleSize(media, *width, *height);
    if (media)
        libvlc_media_release(media);
    const QSize size = pictureSize(visible);
    // An empty size means the video is over 8K or under a pixel; the two logs tell the cases
    // apart. Returning 0 refuses this video output.
    if (size.isEmpty()) {
        if (visible.width() >= 1 && visible.height() >= 1)
            qCWarning(lcPlayer).noquote() << QStringLiteral("Video of %1 x %2 is larger than 8K (%3 x %4): not shown")
                                                 .arg(qRound64(visible.width()))
                                                 .arg(qRound64(visible.height()))
                                                 .arg(largestPictureSide)
                                                 .arg(largestPictureShortSide);
        else
            qCWarning(lcPlayer) << "Video format not usable:" << *width << "x" << *height;
        return 0;
    }

    QVideoFrameFormat format(size, QVideoFrameFormat::Format_YUV420P);
    // 720 lines or more get HD colour (BT.709), fewer get SD (BT.601).
    format.setColorSpace(size.height() >= 720 ? QVideoFrameFormat::ColorSpace_BT709
                                              : QVideoFrameFormat::ColorSpace_BT601);
    format.setColorRange(QVideoFrameFormat::ColorRange_Video);
    // This frame is mapped only to learn the plane layout Qt uses, so libVLC writes every later
    // frame with the same pitches and line counts.
    QVideoFrame probe(format);
    if (!probe.map(QVideoFrame::WriteOnly) || probe.planeCount() != 3) {
        qCWarning(lcPlayer) << "Cannot make video frames of" << size;
        return 0;
    }
    std::size_t offsets[3] = {};
    std::size_t total = 0;
    for (int i = 0; i < 3; ++i) {
        pitches[i] = unsigned(probe.bytesPerLine(i));
        // Lines per plane are the mapped bytes over the pitch; an unpadded 1920 x 1080 gives 1080
        // luma lines and 540 lines for each chroma plane.
        lines[i] = unsigned(probe.mappedBytes(i) / probe.bytesPerLine(i));
        offsets[i] = std::size_t(probe.bits(i) - probe.bits(0));
        // The total reaches the farthest plane end, so the scratch buffer holds all three planes
        // at the same offsets as a frame.
        total = std::max(total, offsets[i] + std::size_t(probe.mappedBytes(i)));
    }
    probe.unmap();

    // Four characters, no terminator: the FOURCC that matches Format_YUV420P.
    std::memcpy(chroma, "I420", 4);
    *width = unsigned(size.width());
    *height = unsigned(size.height());

    // Format, scratch buffer and offsets are set together, so lock() always reads a matching set.
    std::lock_guard guard(self->m_mutex);
    self->m_format = format;
    self->m_scratch.assign(total, 0);
    std::copy(std::begin(offsets), std::end(offsets), std::begin(self->m_planeOffsets));
    return pictureCount;
}

void VLCVideoSinkBridge::cleanup(void *opaque) {
    auto *self = static_cast<VLCVideoSinkBridge *>(opaque);
    std::lock_guard guard(self->m_mutex);
    // Forgets the pictures libVLC still held and frees the scratch memory; format() is invalid
    // again.
    self->m_pictures.clear();
    self->m_format = QVideoFrameFormat();
    self->m_scratch.clear();
    self->m_scratch.shrink_to_fit();
}

void *VLCVideoSinkBridge::lock(void *opaque, void **planes) {
    auto *self = static_cast<VLCVideoSinkBridge *>(opaque);
    QVideoFrameFormat format;
    {
        std::lock_guard guard(self->m_mutex);
        format = self->m_format;
    }
    // Made outside the lock: allocating a picture is the slow part.
    QVideoFrame frame(format);
    // A frame that fails to map, or maps with other than three planes, makes libVLC write into the
    // scratch buffer.
    const bool mapped = frame.map(QVideoFrame::WriteOnly) && frame.planeCount() == 3;
    std::lock_guard guard(self->m_mutex);
    // Ids grow from 1, so the map's order is the order of lock() calls, which display() relies on.
    const std::uintptr_t id = self->m_nextId++;
    if (mapped) {
        for (int i = 0; i < 3; ++i)
            planes[i] = frame.bits(i);
        // Only mapped frames are kept; a scratch picture's id finds nothing in unlock() or
        // display() and is never shown.
        self->m_pictures.emplace(id, Picture{std::move(frame)});
    } else {
        for (int i = 0; i < 3; ++i)
            planes[i] = self->m_scratch.data() + self->m_planeOffsets[i];
    }
    return reinterpret_cast<void *>(id);
}

void VLCVideoSinkBridge::unlock(void *opaque, void *id, void *const *) {
    auto *self = static_cast<VLCVideoSinkBridge *>(opaque);
    std::lock_guard guard(self->m_mutex);
    // Ids of scratch pictures, or of pictures already dropped by display() or cleanup(), are
    // ignored.
    const auto it = self->m_pictures.find(reinterpret_cast<std::uintptr_t>(id));
    if (it == self->m_pictures.end())
        return;
    it->second.frame.unmap();
    it->second.unlocked = true;
}

void VLCVideoSinkBridge::display(void *opaque, void *id) {
    auto *self = static_cast<VLCVideoSinkBridge *>(opaque);
    const auto key = reinterpret_cast<std::uintptr_t>(id);
    bool post = false;
    {
        std::lock_guard guard(self->m_mutex);
        const auto it = self->m_pictures.find(key);
        if (it == self->m_pictures.end())
            return;
        QVideoFrame frame = std::move(it->second.frame);
        if (frame.isMapped())
            frame.unmap();
        // Pictures are shown in the order they were locked: written ones before this one were dropped.
        for (auto older = self->m_pictures.begin(); older != it;)
            older = older->second.unlocked ? self->m_pictures.erase(older) : std::next(older);
        self->m_pictures.erase(it);
        self->m_latest = std::move(frame);
        self->m_shownPicture = true;
        // Only the first display since the last delivery posts; later ones just replace m_latest,
        // so the owner's thread is handed only the newest frame.
        post = !std::exchange(self->m_deliveryPending, true);
    }
    if (post)
        QMetaObject::invokeMethod(
            self->m_owner, [self] { self->deliverLatest(); }, Qt::QueuedConnection);
}

void VLCVideoSinkBridge::deliverLatest() {
    std::optional<QVideoFrame> frame;
    {
        std::lock_guard guard(m_mutex);
        // Clearing the flag under the same lock lets the next display() post again.
        frame = std::exchange(m_latest, std::nullopt);
        m_deliveryPending = false;
    }
    // The sink is a QPointer: once it is destroyed the frame is dropped here.
    if (frame && m_sink)
        m_sink->setVideoFrame(*frame);
}

} // namespace tavio
