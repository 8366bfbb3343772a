#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QSoundEffect;

namespace tavio {

// Plays the launch sound once. A missing sound file is silent; no audio output is one logged line;
// a sound that cannot be read prints "ERROR". None of these stops anything.
class LaunchSound : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit LaunchSound(QObject *parent = nullptr);
    ~LaunchSound() override;

    // The bundled sound; tests may point it elsewhere.
    QUrl source() const { return m_source; }
    void setSource(const QUrl &source) { m_source = source; }

    Q_INVOKABLE void play();
    // Whether play() started the sound.
    bool isPlaying() const { return m_started; }

private:
    QUrl m_source;
    QSoundEffect *m_effect = nullptr;
    bool m_started = false;
};

} // namespace tavio
