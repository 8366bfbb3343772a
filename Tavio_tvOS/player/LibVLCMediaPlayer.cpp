#include "Tavio_tvOS/player/LibVLCMediaPlayer.h"

#include "Tavio_tvOS/player/PlaybackMemory.h"
#include "Tavio_tvOS/player/PlayerLogging.h"
#include "Tavio_tvOS/player/VLCInstance.h"
#include "platform/WebUrl.h"

#include <QPointer>

#include <vlc/vlc.h>

#include <cmath>

namespace tavio {

namespace {

constexpr libvlc_event_type_t observedEvents[] = {
    libvlc_MediaPlayerOpening,          libvlc_MediaPlayerBuffering,     libvlc_MediaPlayerPlaying,
    libvlc_MediaPlayerPaused,           libvlc_MediaPlayerStopped,       libvlc_MediaPlayerEndReached,
    libvlc_MediaPlayerEncounteredError, libvlc_MediaPlayerTimeChanged,   libvlc_MediaPlayerPositionChanged,
    libvlc_MediaPlayerSeekableChanged,  libvlc_MediaPlayerLengthChanged, libvlc_MediaPlayerESAdded,
};

} // namespace

// What one libVLC event says, copied out of libVLC's thread.
struct LibVLCMediaPlayer::Event {
    int type = 0;
    float number = 0;      // cache percent, position
    qint64 integer = 0;    // time, length
    bool flag = false;     // seekable
    unsigned stops = 0;    // stops asked for when libVLC reported it
    bool stopping = false; // reported while a stop asked for here was under way
};

LibVLCMediaPlayer::LibVLCMediaPlayer(QObject *parent)
    : VLCMediaPlayer(parent), m_instance(VLCInstance::get()), m_video(this) {
    PlaybackMemory::playerMade();
    if (!m_instance)
        return;
    m_player = libvlc_media_player_new(m_instance);
    if (!m_player) {
        qCCritical(lcPlayer) << "libVLC could not make a player:" << libvlc_errmsg();
        return;
    }
    m_video.attach(m_player);
    libvlc_event_manager_t *events = libvlc_media_player_event_manager(m_player);
    for (libvlc_event_type_t type : observedEvents)
        libvlc_event_attach(events, type, &LibVLCMediaPlayer::onEvent, this);
}

LibVLCMediaPlayer::~LibVLCMediaPlayer() {
    // libVLC may wait for the link's bytes; releasing the player waits for libVLC.
    if (m_reader)
        m_reader->interrupt();
    if (m_player) {
        // Detaching waits for a callback in progress; none runs afterwards.
        libvlc_event_manager_t *events = libvlc_media_player_event_manager(m_player);
        for (libvlc_event_type_t type : observedEvents)
            libvlc_event_detach(events, type, &LibVLCMediaPlayer::onEvent, this);
        libvlc_media_player_release(m_player); // stops playback and closes the video output
    }
    if (m_media)
        libvlc_media_release(m_media);
    PlaybackMemory::releaseSoon();
}

// libVLC's threads (and the caller's, inside stop()): copy and post, nothing more.
void LibVLCMediaPlayer::onEvent(const libvlc_event_t *event, void *opaque) {
    auto *self = static_cast<LibVLCMediaPlayer *>(opaque);
    Event copy;
    copy.type = event->type;
    copy.stops = self->m_stops.load();
    copy.stopping = self->m_stopping.load();
    switch (event->type) {
    case libvlc_MediaPlayerBuffering:
        copy.number = event->u.media_player_buffering.new_cache;
        break;
    case libvlc_MediaPlayerTimeChanged:
        copy.integer = event->u.media_player_time_changed.new_time;
        break;
    case libvlc_MediaPlayerPositionChanged:
        copy.number = event->u.media_player_position_changed.new_position;
        break;
    case libvlc_MediaPlayerSeekableChanged:
        copy.flag = event->u.media_player_seekable_changed.new_seekable != 0;
        break;
    case libvlc_MediaPlayerLengthChanged:
        copy.integer = event->u.media_player_length_changed.new_length;
        break;
    default:
        break;
    }
    QMetaObject::invokeMethod(
        self, [self, copy] { self->apply(copy); }, Qt::QueuedConnection);
}

void LibVLCMediaPlayer::apply(const Event &event) {
    switch (event.type) {
    case libvlc_MediaPlayerOpening:
        setState(State::opening);
        break;
    case libvlc_MediaPlayerBuffering:
        // libVLC reports filling its cache; below 100 % the player waits for data.
        if (!hasInput())
            break;
        if (event.number < 100.f) {
            if (m_state != State::buffering) {
                m_stateBeforeBuffering = m_state;
                setState(State::buffering);
            }
        } else if (m_state == State::buffering) {
            setState(m_stateBeforeBuffering);
        }
        break;
    case libvlc_MediaPlayerPlaying:
        setState(State::playing);
        break;
    case libvlc_MediaPlayerPaused:
        setState(State::paused);
        break;
    case libvlc_MediaPlayerStopped:
        if (setSeekableValue(false))
            setState(State::stopped);
        break;
    case libvlc_MediaPlayerEndReached:
        noteFailure(event);
        // Ended first: from then on the position is ours (the end), no longer libVLC's.
        if (setState(State::ended) && setPositionValue(1.f) && m_length > 0)
            setTimeValue(VLCTime(m_length));
        break;
    case libvlc_MediaPlayerEncounteredError:
        noteFailure(event);
        setState(State::error);
        break;
    case libvlc_MediaPlayerESAdded:
        if (m_state == State::opening)
            setState(State::esAdded);
        break;
    case libvlc_MediaPlayerTimeChanged:
        // A report from before a stop would take back where the stop left playback.
        if (hasInput() && event.stops == m_stops.load() && event.integer >= 0)
            setTimeValue(VLCTime(event.integer));
        break;
    case libvlc_MediaPlayerPositionChanged:
        if (hasInput() && event.stops == m_stops.load() && event.number >= 0.f)
            setPositionValue(event.number);
        break;
    case libvlc_MediaPlayerSeekableChanged:
        setSeekableValue(event.flag);
        break;
    case libvlc_MediaPlayerLengthChanged:
        setLength(event.integer);
        break;
    default:
        break;
    }
}

// An error, or an end before any picture, is a failed play unless the viewer stopped it meanwhile.
void LibVLCMediaPlayer::noteFailure(const Event &event) {
    if (event.stopping || event.stops != m_stops.load() || m_failure || m_video.hasShownPicture())
        return;
    m_failure = (m_reader ? m_reader->failure() : std::nullopt)
                    .value_or(PlaybackFailure::of(PlaybackFailure::Kind::unplayable));
}

bool LibVLCMediaPlayer::hasShownPicture() const {
    return m_video.hasShownPicture();
}

bool LibVLCMediaPlayer::hasInput() const {
    return m_state != State::stopped && m_state != State::ended && m_state != State::error;
}

// Each setter emits its change and returns whether this player still exists afterwards: a listener
// may end the presentation, and with it this player, from inside the signal.
bool LibVLCMediaPlayer::setState(State state) {
    if (state == m_state)
        return true;
    const bool wasPlaying = isPlaying();
    m_state = state;
    const QPointer<LibVLCMediaPlayer> alive(this);
    Q_EMIT stateChanged();
    if (!alive)
        return false;
    if (isPlaying() != wasPlaying)
        Q_EMIT isPlayingChanged();
    return !alive.isNull();
}

bool LibVLCMediaPlayer::setSeekableValue(bool seekable) {
    if (seekable == m_seekable)
        return true;
    m_seekable = seekable;
    const QPointer<LibVLCMediaPlayer> alive(this);
    Q_EMIT seekableChanged();
    return !alive.isNull();
}

bool LibVLCMediaPlayer::setPositionValue(float position) {
    if (position == m_position)
        return true;
    m_position = position;
    const QPointer<LibVLCMediaPlayer> alive(this);
    Q_EMIT positionChanged();
    return !alive.isNull();
}

bool LibVLCMediaPlayer::setTimeValue(VLCTime time) {
    if (time == m_time)
        return true;
    m_time = time;
    const QPointer<LibVLCMediaPlayer> alive(this);
    Q_EMIT timeChanged();
    return alive && updateRemaining();
}

bool LibVLCMediaPlayer::setLength(qint64 length) {
    m_length = length;
    return updateRemaining();
}

bool LibVLCMediaPlayer::updateRemaining() {
    const VLCTime remaining = m_length > 0 && m_time.hasValue() ? VLCTime(*m_time.value() - m_length) : VLCTime();
    if (remaining == m_remaining)
        return true;
    m_remaining = remaining;
    const QPointer<LibVLCMediaPlayer> alive(this);
    Q_EMIT remainingTimeChanged();
    return !alive.isNull();
}

bool LibVLCMediaPlayer::isPlaying() const {
    return m_state == State::playing || (m_state == State::buffering && m_stateBeforeBuffering == State::playing);
}

bool LibVLCMediaPlayer::willPlay() const {
    return hasInput();
}

void LibVLCMediaPlayer::setMedia(const QUrl &url) {
    if (!m_player)
        return;
    m_failure.reset();
    // libVLC gets bytes, never an address to open: only an http(s) link is read, by our own requests.
    if (!platform::webURL(url.toString())) {
        qCWarning(lcPlayer) << "Refused a media address that is not an http(s) link";
        m_failure = PlaybackFailure::of(PlaybackFailure::Kind::leftTheWeb);
        return;
    }
    auto reader = std::make_unique<MediaLinkReader>(url);
    libvlc_media_t *media = libvlc_media_new_callbacks(m_instance, &MediaLinkReader::open, &MediaLinkReader::read,
                                                       &MediaLinkReader::seek, &MediaLinkReader::close, reader.get());
    if (!media) {
        qCWarning(lcPlayer) << "libVLC could not make a media object";
        return;
    }
    if (!VLCInstance::playsSound())
        libvlc_media_add_option(media, ":no-audio");
    if (m_reader)
        m_reader->interrupt(); // setting the media stops the one playing, which may wait for its bytes
    libvlc_media_player_set_media(m_player, media);
    m_video.setMedia(media);
    if (m_media)
        libvlc_media_release(m_media);
    m_media = media;
    m_reader = std::move(reader);
}

void LibVLCMediaPlayer::setDrawable(QVideoSink *sink) {
    if (sink == m_video.sink())
        return;
    m_video.setSink(sink);
    Q_EMIT drawableChanged();
}

void LibVLCMediaPlayer::play() {
    if (!m_player)
        return;
    if (!m_media) {
        // A refused address fails its play at once, as libVLC fails one it cannot open.
        if (m_failure && m_state == State::stopped && setState(State::opening))
            setState(State::error);
        return;
    }
    m_stopping = false;
    m_reader->resume();
    if (libvlc_media_player_play(m_player) != 0)
        qCWarning(lcPlayer) << "libVLC could not start playback";
}

void LibVLCMediaPlayer::pause() {
    if (m_player)
        libvlc_media_player_set_pause(m_player, 1);
}

void LibVLCMediaPlayer::stop() {
    if (!m_player)
        return;
    if (!refreshFromPlayer())
        return;
    // What libVLC reports from now on comes from this stop, not from a failure; it waits for its
    // threads, one of which may wait for the link's bytes.
    m_stopping = true;
    if (m_reader)
        m_reader->interrupt();
    libvlc_media_player_stop(m_player);
    // libVLC's threads are done with this playback; what they reported and is still queued is older.
    ++m_stops;
}

float LibVLCMediaPlayer::position() const {
    // libVLC answers a seek's target at once, while its report of it may take a while (a slow server):
    // a step pressed meanwhile must start from the target, not from where playback was.
    if (m_player && hasInput()) {
        const float position = libvlc_media_player_get_position(m_player);
        if (position >= 0.f)
            return position;
    }
    return m_position;
}

bool LibVLCMediaPlayer::refreshFromPlayer() {
    if (!hasInput())
        return true;
    // Both values are read before either is reported, so a listener sees the pair stop() left.
    const float position = libvlc_media_player_get_position(m_player);
    const libvlc_time_t time = libvlc_media_player_get_time(m_player);
    if (position >= 0.f && !setPositionValue(position))
        return false;
    return time < 0 || setTimeValue(VLCTime(time));
}

void LibVLCMediaPlayer::setPosition(float position) {
    if (!m_player)
        return;
    if (!std::isfinite(position)) {
        qCWarning(lcPlayer) << "Ignored a position that is not a number:" << position;
        return;
    }
    libvlc_media_player_set_position(m_player, position);
    showSeekWhilePaused();
}

bool LibVLCMediaPlayer::isPaused() const {
    return m_state == State::paused || (m_state == State::buffering && m_stateBeforeBuffering == State::paused);
}

void LibVLCMediaPlayer::showSeekWhilePaused() {
    // Paused, libVLC moves the picture to the new place but reports neither its position nor its
    // time until playback goes on; it answers both at once when asked, so the labels and the bar
    // follow the picture.
    if (isPaused())
        refreshFromPlayer();
}

void LibVLCMediaPlayer::jumpForward(qint32 seconds) {
    if (!m_player)
        return;
    const libvlc_time_t now = libvlc_media_player_get_time(m_player);
    if (now < 0)
        return;
    libvlc_media_player_set_time(m_player, std::max<libvlc_time_t>(0, now + libvlc_time_t(seconds) * 1000));
    showSeekWhilePaused();
}

} // namespace tavio
