/*
 * Drives a VLCMediaPlayer from PlayerInput values and exposes its values as deduplicated
 * publishers. A URL can come at construction or once later, and a play asked for before it is held
 * until it comes. Scrub and move inputs add up into a pending target fraction that goes through a
 * subject, is debounced on the injected scheduler, and is sent to the player as a single
 * setPosition. Duration is derived from the player's current and remaining times.
 */
#include "Tavio_tvOS/player/VLCMediaPlayerControl.h"

#include "Tavio_tvOS/player/LibVLCMediaPlayer.h"
#include "Tavio_tvOS/player/PlayerLogging.h"
#include "Tavio_tvOS/player/PrintedNumber.h"

#include <QPointer>

#include <cmath>
#include <limits>

namespace tavio {

using platform::Publisher;

// Example: NaN or -0.1 gives 0, 1.2 gives 0.99; a scrub never lands on the exact end.
float clampedPosition(float x) {
    if (std::isnan(x) || x < 0.f)
        return 0.f;
    return std::min(x, 0.99f);
}

VLCMediaPlayerControl::VLCMediaPlayerControl(const QUrl &url, QObject *parent)
    : VLCMediaPlayerControl(url, std::make_unique<LibVLCMediaPlayer>(), platform::mainScheduler(), parent) {}

VLCMediaPlayerControl::VLCMediaPlayerControl(const QUrl &url, std::unique_ptr<VLCMediaPlayer> player,
                                             platform::Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_url(url), m_player(std::move(player)), m_scheduler(scheduler) {
    // With an empty URL the player has no media until setUrl is called.
    if (!m_url.isEmpty())
        m_player->setMedia(m_url);
    bindScrubbing();
}

void VLCMediaPlayerControl::setUrl(const QUrl &url) {
    // Only the first non-empty URL is taken; later ones and empty ones are ignored.
    if (!m_url.isEmpty() || url.isEmpty())
        return;
    m_url = url;
    m_player->setMedia(m_url);
    // A play asked for while there was no URL starts now, once.
    if (std::exchange(m_playWhenUrlComes, false))
        m_player->play();
}

void VLCMediaPlayerControl::play() {
    if (m_url.isEmpty())
        m_playWhenUrlComes = true;
    else
        m_player->play();
}

VLCMediaPlayerControl::~VLCMediaPlayerControl() = default;

// error maps to stopped and esAdded to opening, so the screens see six states for the player's
// eight.
PlayerState VLCMediaPlayerControl::playerState(VLCMediaPlayer::State state) {
    switch (state) {
    case VLCMediaPlayer::State::stopped:
    case VLCMediaPlayer::State::error:
        return PlayerState::stopped;
    case VLCMediaPlayer::State::opening:
    case VLCMediaPlayer::State::esAdded:
        return PlayerState::opening;
    case VLCMediaPlayer::State::buffering:
        return PlayerState::buffering;
    case VLCMediaPlayer::State::ended:
        return PlayerState::ended;
    case VLCMediaPlayer::State::playing:
        return PlayerState::playing;
    case VLCMediaPlayer::State::paused:
        return PlayerState::paused;
    }
    return PlayerState::stopped;
}

Publisher<PlayerState> VLCMediaPlayerControl::statePublisher() const {
    // The second removeDuplicates drops repeats that the mapping creates, such as opening followed
    // by esAdded, which both become opening.
    return m_player->observeState().removeDuplicates().map(&VLCMediaPlayerControl::playerState).removeDuplicates();
}

Publisher<bool> VLCMediaPlayerControl::isSeekablePublisher() const {
    return m_player->observeIsSeekable().removeDuplicates();
}

Publisher<float> VLCMediaPlayerControl::positionPublisher() const {
    return m_player->observePosition().removeDuplicates();
}

namespace {
std::optional<QString> timeText(const VLCTime &time) {
    // Unknown times yield nothing, and compactMap drops them, so subscribers keep the last known
    // text.
    if (!time.hasValue())
        return std::nullopt;
    return time.stringValue();
}
} // namespace

Publisher<QString> VLCMediaPlayerControl::timeTextPublisher() const {
    return m_player->observeTime().compactMap(&timeText).removeDuplicates();
}

Publisher<QString> VLCMediaPlayerControl::remainingTimeTextPublisher() const {
    return m_player->observeRemainingTime().compactMap(&timeText).removeDuplicates();
}

Publisher<bool> VLCMediaPlayerControl::isPlayingPublisher() const {
    return m_player->observeIsPlaying().removeDuplicates();
}

Publisher<double> VLCMediaPlayerControl::timeMillisecondsPublisher() const {
    return m_player->observeTime()
        .compactMap([](const VLCTime &time) -> std::optional<double> {
            if (!time.hasValue())
                return std::nullopt;
            return time.numericValue();
        })
        .removeDuplicates();
}

double VLCMediaPlayerControl::duration() const {
    // 0 while the player has no media it will play, which the move steps read as an unknown
    // length.
    if (!m_player->willPlay())
        return 0;
    VLCTime remaining = m_player->remainingTime();
    // An unknown remaining time counts as 0, so the length then follows from the current time
    // alone.
    if (!remaining.hasValue())
        remaining = VLCTime(0);
    const VLCTime length = timeDifference(m_player->time(), remaining);
    // Whole milliseconds as a signed 32-bit number, as the player's time values are read.
    return double(static_cast<qint32>(length.value().value_or(0)));
}

Publisher<bool> VLCMediaPlayerControl::isBufferingPublisher() const {
    // combineLatest publishes only after both sources have a value, then on each change of either.
    return platform::combineLatest(statePublisher(), isPlayingPublisher())
        .map([](const std::tuple<PlayerState, bool> &latest) {
            // Buffering counts only while the player is not playing at the same time.
            return std::get<0>(latest) == PlayerState::buffering && !std::get<1>(latest);
        })
        .removeDuplicates();
}

void VLCMediaPlayerControl::bindScrubbing() {
    QPointer<VLCMediaPlayerControl> weak(this);
    // dropFirst skips the first value the subject's publisher sends, so only scrubs after binding
    // start the flow.
    m_scrubPositionSubject.publisher()
        .dropFirst()
        .handleEvents({},
                      [weak](const float &) {
                          if (weak)
                              weak->m_isScrubbingSubject.send(true);
                      })
        .debounce(scrubDelay, m_scheduler)
        .sink([weak](float target) {
            if (!weak)
                return;
            weak->m_isScrubbingSubject.send(false);
            weak->m_player->setPosition(clampedPosition(target));
            weak->wakeUp();
            // Resetting the sum makes the next scrub start from the player's new position rather
            // than piling onto the old offset.
            weak->m_scrubPositionIncrease = 0;
        })
        .store(m_cancelables);
}

void VLCMediaPlayerControl::scrub(float delta) {
    m_scrubPositionIncrease += delta;
    // Example: at position 0.3, two quick scrubs of 0.05 send 0.35 then 0.4, and only 0.4 survives
    // the debounce, as long as the position has not moved in between.
    m_scrubPositionSubject.send(clampedPosition(m_scrubPositionIncrease + m_player->position()));
}

void VLCMediaPlayerControl::handleInput(const PlayerInput &input) {
    switch (input.kind()) {
    case PlayerInput::Kind::setPosition:
        // Set directly, without clamping or debounce; like jumpForward and stop, it returns before
        // wakeUp.
        m_player->setPosition(input.fraction());
        return;
    case PlayerInput::Kind::scrub:
        scrub(input.fraction());
        break;
    case PlayerInput::Kind::moveForward:
    case PlayerInput::Kind::moveBackward: {
        // While the length is unknown (0) the step is infinite and the clamp makes it the end or the start.
        const float step = float(stepMilliseconds(input.level()) / duration());
        scrub(input.kind() == PlayerInput::Kind::moveForward ? step : -step);
        break;
    }
    case PlayerInput::Kind::jumpForward: {
        const double seconds = input.milliseconds() / 1000;
        qCInfo(lcPlayer).noquote() << QStringLiteral("Seek forward: ") + printedNumber(seconds);
        // Truncates toward zero: 12.9 seconds jumps 12, and values outside qint32 or not finite
        // are dropped.
        const double whole = std::trunc(seconds);
        if (!std::isfinite(whole) || whole < double(std::numeric_limits<qint32>::min()) ||
            whole > double(std::numeric_limits<qint32>::max())) {
            qCWarning(lcPlayer) << "Ignored a jump that does not fit whole seconds";
            return;
        }
        m_player->jumpForward(qint32(whole));
        return;
    }
    case PlayerInput::Kind::togglePlayPause:
        if (m_player->isPlaying())
            m_player->pause();
        else
            play();
        break;
    case PlayerInput::Kind::play:
        play();
        break;
    case PlayerInput::Kind::pause:
        m_player->pause();
        break;
    case PlayerInput::Kind::stop:
        // Stop cancels a play that was waiting for the URL.
        m_playWhenUrlComes = false;
        m_player->stop();
        return;
    }
    // Reached by scrub, move, toggle, play and pause.
    wakeUp();
}

} // namespace tavio
