/*
 * A hand-driven player for tests. Its command methods only append a text to commands and change no
 * state, while its getters return fields that a test sets. Each report method stores its value
 * before emitting the matching change signal, so a slot reacting to the signal already reads the
 * new value. setWillPlay, reportPicture and reportFailure set their fields without any signal.
 */
#pragma once

#include "Tavio_tvOS/player/PrintedNumber.h"
#include "Tavio_tvOS/player/VLCMediaPlayer.h"

#include <QList>
#include <QString>

namespace playertest {

// A player whose values a test sets by hand; it records the commands it gets.
class FakeMediaPlayer final : public tavio::VLCMediaPlayer {
public:
    using State = tavio::VLCMediaPlayer::State;

    // The last URL given to setMedia; nothing loads it.
    QUrl media;
    // Commands in the order they were received, for a test to compare with what it expects.
    QList<QString> commands; // "play", "pause", "stop", "position 0.51", "jump 10"

    void setMedia(const QUrl &url) override { media = url; }
    QVideoSink *drawable() const override { return m_sink; }
    void setDrawable(QVideoSink *sink) override { m_sink = sink; }
    void play() override { commands.append(QStringLiteral("play")); }
    void pause() override { commands.append(QStringLiteral("pause")); }
    void stop() override { commands.append(QStringLiteral("stop")); }

    bool isPlaying() const override { return m_playing; }
    bool willPlay() const override { return m_willPlay; }
    bool isSeekable() const override { return m_seekable; }
    float position() const override { return m_position; }
    // Only records the command; position() keeps returning what reportPosition set.
    void setPosition(float position) override {
        commands.append(QStringLiteral("position ") + tavio::printedNumber(position));
    }
    tavio::VLCTime time() const override { return m_time; }
    tavio::VLCTime remainingTime() const override { return m_remaining; }
    void jumpForward(qint32 seconds) override { commands.append(QStringLiteral("jump %1").arg(seconds)); }
    State state() const override { return m_state; }
    bool hasShownPicture() const override { return m_shownPicture; }
    std::optional<tavio::PlaybackFailure> failure() const override { return m_failure; }

    // The values as libVLC would report them; each emits its change.
    void reportState(State state) {
        m_state = state;
        Q_EMIT stateChanged();
    }
    void reportPlaying(bool playing) {
        m_playing = playing;
        Q_EMIT isPlayingChanged();
    }
    void reportSeekable(bool seekable) {
        m_seekable = seekable;
        Q_EMIT seekableChanged();
    }
    void reportPosition(float position) {
        m_position = position;
        Q_EMIT positionChanged();
    }
    void reportTime(tavio::VLCTime time) {
        m_time = time;
        Q_EMIT timeChanged();
    }
    void reportRemainingTime(tavio::VLCTime remaining) {
        m_remaining = remaining;
        Q_EMIT remainingTimeChanged();
    }
    void setWillPlay(bool willPlay) { m_willPlay = willPlay; }
    void reportPicture() { m_shownPicture = true; }
    void reportFailure(tavio::PlaybackFailure failure) { m_failure = failure; }
    // A media of `length` ms playing at `position`, its picture on screen.
    void reportPlayingAt(float position, qint64 length) {
        reportPicture();
        setWillPlay(true);
        reportTime(tavio::VLCTime(qint64(position * double(length))));
        reportRemainingTime(tavio::VLCTime(qint64(position * double(length)) - length));
        reportPosition(position);
        reportSeekable(true);
        reportPlaying(true);
        reportState(State::playing);
    }

private:
    QVideoSink *m_sink = nullptr;
    State m_state = State::stopped;
    bool m_shownPicture = false;
    std::optional<tavio::PlaybackFailure> m_failure;
    bool m_playing = false;
    bool m_willPlay = false;
    bool m_seekable = false;
    float m_position = 0;
    tavio::VLCTime m_time{0};
    tavio::VLCTime m_remaining;
};

} // namespace playertest
