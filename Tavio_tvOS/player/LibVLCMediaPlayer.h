#pragma once

#include "Tavio_tvOS/player/MediaLinkReader.h"
#include "Tavio_tvOS/player/VLCMediaPlayer.h"
#include "Tavio_tvOS/player/VLCVideoSinkBridge.h"

#include <atomic>
#include <memory>

struct libvlc_instance_t;
struct libvlc_media_player_t;
struct libvlc_media_t;
struct libvlc_event_t;

namespace tavio {

// The media player over libVLC 3. libVLC reports through events on its own threads; each event is
// posted to this object's thread and applied there, so values and signals change only there and
// libVLC is never called back from inside its event callbacks. Values are the last ones libVLC
// reported: after a stop, when libVLC itself answers -1, position and time stay where playback
// stopped, and at the end of the media they are the end. While the media plays, the position is
// read from libVLC itself, so a seek counts at once, not only when libVLC next reports. A listener may
// destroy the player from inside any of its signals (a screen that ends on a stop): it touches nothing
// of itself after such a signal.
class LibVLCMediaPlayer final : public VLCMediaPlayer {
    Q_OBJECT

public:
    explicit LibVLCMediaPlayer(QObject *parent = nullptr);
    ~LibVLCMediaPlayer() override;

    // An http(s) link, read through MediaLinkReader; anything else is refused.
    void setMedia(const QUrl &url) override;
    QVideoSink *drawable() const override { return m_video.sink(); }
    void setDrawable(QVideoSink *sink) override;

    void play() override;
    void pause() override;
    // Stops synchronously; call it from this object's thread, never from a libVLC callback.
    void stop() override;

    bool isPlaying() const override;
    bool willPlay() const override;
    bool isSeekable() const override { return m_seekable; }
    float position() const override;
    void setPosition(float position) override;
    VLCTime time() const override { return m_time; }
    VLCTime remainingTime() const override { return m_remaining; }
    void jumpForward(qint32 seconds) override;
    State state() const override { return m_state; }
    bool hasShownPicture() const override;
    std::optional<PlaybackFailure> failure() const override { return m_failure; }

    // The format the pictures are delivered in (invalid before the video output opens).
    QVideoFrameFormat videoFormat() const { return m_video.format(); }

private:
    struct Event;
    static void onEvent(const libvlc_event_t *event, void *opaque);
    void apply(const Event &event);
    // Each returns false when a listener destroyed this player from inside the change signal.
    bool setState(State state);
    bool setSeekableValue(bool seekable);
    bool setPositionValue(float position);
    bool setTimeValue(VLCTime time);
    bool setLength(qint64 length);
    bool updateRemaining();
    bool hasInput() const;
    // Takes position and time from libVLC while it still has them; false when this player is gone.
    bool refreshFromPlayer();
    bool isPaused() const;
    void noteFailure(const Event &event);
    void showSeekWhilePaused();

    libvlc_instance_t *m_instance = nullptr;
    libvlc_media_player_t *m_player = nullptr;
    libvlc_media_t *m_media = nullptr;
    // Outlives the player and the media above, which call it until they are released.
    std::unique_ptr<MediaLinkReader> m_reader;
    VLCVideoSinkBridge m_video;

    // Counts the stops asked for here; reports libVLC made before the latest one are out of date.
    std::atomic<unsigned> m_stops{0};
    std::atomic<bool> m_stopping{false};
    std::optional<PlaybackFailure> m_failure;
    State m_state = State::stopped;
    State m_stateBeforeBuffering = State::stopped;
    bool m_seekable = false;
    float m_position = 0;
    VLCTime m_time{0};
    qint64 m_length = -1;
    VLCTime m_remaining;
};

} // namespace tavio
