#pragma once

#include "Tavio_tvOS/player/LibVLCMediaPlayer.h"
#include "Tavio_tvOS/player/VLCInstance.h"
#include "tests/fakes/ServerThread.h"

#include <QByteArray>
#include <QString>
#include <QTest>
#include <QUrl>

#include <memory>

namespace playertest {

// The clips the player_media fixture made (folder in TAVIO_TEST_MEDIA_DIR), served with Range
// support from a server thread of its own (a libVLC stop blocks the thread that calls it). libVLC
// plays without sound unless told otherwise.
class PlayerMedia {
public:
    static QString directory() { return qEnvironmentVariable("TAVIO_TEST_MEDIA_DIR"); }
    static QString path(const QString &name) { return directory() + QLatin1Char('/') + name; }

    // Call from initTestCase().
    bool start(const QList<QByteArray> &clips = {"clip-10min.mp4", "clip-5s.mp4", "clip-1080p.mp4"},
               const QStringList &vlcArguments = {QStringLiteral("--aout=dummy")}) {
        tavio::VLCInstance::setArguments(vlcArguments);
        m_server = std::make_unique<fakes::ServerThread>();
        if (!m_server->isListening())
            return false;
        for (const QByteArray &clip : clips) {
            if (!m_server->service().serveFileFrom("/" + clip, path(QString::fromLatin1(clip))))
                return false;
        }
        return true;
    }
    QUrl url(const char *clip) const { return m_server->service().url(QString::fromLatin1(clip)); }
    fakes::FakeService &service() { return m_server->service(); }

private:
    std::unique_ptr<fakes::ServerThread> m_server;
};

} // namespace playertest
