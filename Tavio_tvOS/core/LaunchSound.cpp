/*
 * Plays a sound file through QSoundEffect when the file exists and an audio output is present.
 * play() resolves qrc URLs to resource paths for the existence check, and it records that playback
 * was started.
 */
#include "Tavio_tvOS/core/LaunchSound.h"

#include "Tavio_tvOS/core/CoreLog.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>

using namespace Qt::StringLiterals;

namespace tavio {

LaunchSound::LaunchSound(QObject *parent) : QObject(parent), m_source(u"qrc:/Tavio_tvOS/sounds/launchSound.wav"_s) {}

LaunchSound::~LaunchSound() = default;

void LaunchSound::play() {
    const QString file = m_source.scheme() == u"qrc"_s ? u":"_s + m_source.path() : m_source.toLocalFile();
    if (!QFile::exists(file))
        return;
    if (QMediaDevices::audioOutputs().isEmpty()) {
        qCInfo(lcCore).noquote() << "[LAUNCH] No audio output: the launch sound is not played";
        return;
    }
    m_effect = new QSoundEffect(this);
    connect(m_effect, &QSoundEffect::statusChanged, this, [this] {
        if (m_effect->status() == QSoundEffect::Error)
            qCWarning(lcCore).noquote() << "ERROR";
    });
    m_effect->setSource(m_source);
    m_effect->play();
    // Set as soon as play() starts the effect, even if the effect later reports an error.
    m_started = true;
}

} // namespace tavio
