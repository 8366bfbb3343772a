#pragma once

#include "Tavio_tvOS/player/PlaybackFailure.h"
#include "tests/fakes/FakeService.h"

#include <QList>
#include <QUrl>

namespace playertest {

// A link a broken or hostile file host gives, and the reason the player must give for not playing it.
struct HostileLink {
    const char *name;
    QByteArray path;
    tavio::PlaybackFailure failure;
};

// Serves on `service` the links that must never play: an expired link, redirects out of the web and
// playlists or manifests that list a file of this machine (`localClip`, a video that would play).
inline QList<HostileLink> serveHostileLinks(fakes::FakeService &service, const QString &localClip) {
    using tavio::PlaybackFailure;
    using Kind = PlaybackFailure::Kind;
    const QByteArray local = QUrl::fromLocalFile(localClip).toEncoded();
    service.route("/expired.mp4", fakes::Reply::withStatus(404, "Not Found"));
    service.route("/to-file.mp4", fakes::Reply::withStatus(302).header("Location", local));
    service.route("/to-smb.mp4", fakes::Reply::withStatus(302).header("Location", "smb://127.0.0.1/share/clip.mp4"));
    service.route("/list.m3u", fakes::Reply::withBody("#EXTM3U\n#EXTINF:5,clip\n" + local + "\n", "audio/x-mpegurl"));
    service.route("/list.xspf",
                  fakes::Reply::withBody("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                         "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList><track>"
                                         "<location>" +
                                             local + "</location></track></trackList></playlist>\n",
                                         "application/xspf+xml"));
    service.route("/live.m3u8", fakes::Reply::withBody("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:5\n"
                                                       "#EXTINF:5.0,\n" +
                                                           local + "\n#EXT-X-ENDLIST\n",
                                                       "application/vnd.apple.mpegurl"));
    return {
        {"expired link (404)", "/expired.mp4", PlaybackFailure::refused(404)},
        {"redirect to file://", "/to-file.mp4", PlaybackFailure::of(Kind::leftTheWeb)},
        {"redirect to smb://", "/to-smb.mp4", PlaybackFailure::of(Kind::leftTheWeb)},
        {"M3U of local files", "/list.m3u", PlaybackFailure::of(Kind::notAVideo)},
        {"XSPF of local files", "/list.xspf", PlaybackFailure::of(Kind::notAVideo)},
        {"HLS of local segments", "/live.m3u8", PlaybackFailure::of(Kind::notAVideo)},
    };
}

} // namespace playertest
