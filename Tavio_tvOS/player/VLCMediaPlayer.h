#pragma once

#include "Tavio_tvOS/player/PlaybackFailure.h"
#include "Tavio_tvOS/player/VLCTime.h"
#include "platform/Publisher.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVideoSink>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavio {

// The media player as the playback control drives it: a thin layer over libVLC offering only what
// the control needs. Used on the thread that owns it (the main thread); its values change and its
// change signals are emitted there, never on libVLC's own threads.
class VLCMediaPlayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the playback control")
    // Where the pictures go: the video sink of a VideoOutput in the scene.
    Q_PROPERTY(QVideoSink *drawable READ drawable WRITE setDrawable NOTIFY drawableChanged)

public:
    enum class State { stopped, opening, buffering, ended, error, playing, paused, esAdded };
    Q_ENUM(State)

    using QObject::QObject;

    // Creates a media object for the URL and makes it the player's media.
    virtual void setMedia(const QUrl &url) = 0;
    virtual QVideoSink *drawable() const = 0;
    virtual void setDrawable(QVideoSink *sink) = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;

    virtual bool isPlaying() const = 0;
    virtual bool willPlay() const = 0;
    virtual bool isSeekable() const = 0;
    // Fraction of the media, 0 at the start and 1 at the end.
    virtual float position() const = 0;
    virtual void setPosition(float position) = 0;
    virtual VLCTime time() const = 0;
    // The current time minus the media length: negative while playing, no number while the length is unknown.
    virtual VLCTime remainingTime() const = 0;
    virtual void jumpForward(qint32 seconds) = 0;
    virtual State state() const = 0;
    // Whether a picture of the media has been shown: only then did the playback run.
    virtual bool hasShownPicture() const = 0;
    // Why the media could not be played, once an error or an end came before any picture; none
    // when the viewer stopped it first.
    virtual std::optional<PlaybackFailure> failure() const = 0;

    // Observation of a value: the value at subscription, then every new value.
    platform::Publisher<State> observeState() const {
        return observe(&VLCMediaPlayer::state, &VLCMediaPlayer::stateChanged);
    }
    platform::Publisher<bool> observeIsPlaying() const {
        return observe(&VLCMediaPlayer::isPlaying, &VLCMediaPlayer::isPlayingChanged);
    }
    platform::Publisher<bool> observeIsSeekable() const {
        return observe(&VLCMediaPlayer::isSeekable, &VLCMediaPlayer::seekableChanged);
    }
    platform::Publisher<float> observePosition() const {
        return observe(&VLCMediaPlayer::position, &VLCMediaPlayer::positionChanged);
    }
    platform::Publisher<VLCTime> observeTime() const {
        return observe(&VLCMediaPlayer::time, &VLCMediaPlayer::timeChanged);
    }
    platform::Publisher<VLCTime> observeRemainingTime() const {
        return observe(&VLCMediaPlayer::remainingTime, &VLCMediaPlayer::remainingTimeChanged);
    }

Q_SIGNALS:
    void stateChanged();
    void isPlayingChanged();
    void seekableChanged();
    void positionChanged();
    void timeChanged();
    void remainingTimeChanged();
    void drawableChanged();

private:
    template <class T>
    platform::Publisher<T> observe(T (VLCMediaPlayer::*getter)() const, void (VLCMediaPlayer::*changed)()) const {
        QPointer<const VLCMediaPlayer> weak(this);
        return platform::Publisher<T>::create([weak, getter, changed](platform::Subscriber<T> subscriber) {
            if (!weak) {
                subscriber.finish();
                return;
            }
            const QMetaObject::Connection connection =
                QObject::connect(weak.data(), changed, weak.data(), [weak, getter, subscriber] {
                    if (weak)
                        subscriber.value((weak.data()->*getter)());
                });
            subscriber.subscription()->onCancel([connection] { QObject::disconnect(connection); });
            subscriber.value((weak.data()->*getter)());
        });
    }
};

} // namespace tavio
