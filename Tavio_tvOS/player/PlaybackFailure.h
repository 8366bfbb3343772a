#pragma once

#include <QString>

namespace tavio {

// Why a stream could not be played, as the viewer is told. A playback that showed a picture has
// none: what happens after the first picture ends a playback, not a failed play.
struct PlaybackFailure {
    enum class Kind {
        linkRefused, // the file host answered the link with an error status (an expired link: 404)
        notAVideo,   // what came is text (a playlist, a manifest, a page), not a video
        leftTheWeb,  // a redirect to an address other than http(s), or from https down to http
        // a redirect that cannot be followed wherever it points: its body passed the little a
        // redirect may have, or its Location is missing or too long for the network stack to read
        redirectNotFollowed,
        unreachable, // no answer: the connection failed, was cut before the start, or timed out
        unplayable,  // libVLC could not play what came, or it ended without a picture
    };

    Kind kind = Kind::unplayable;
    int status = 0; // linkRefused: the HTTP status

    static PlaybackFailure refused(int status) { return {Kind::linkRefused, status}; }
    static PlaybackFailure of(Kind kind) { return {kind, 0}; }

    // The alert's message; never the link itself, which is signed.
    QString description() const;
    bool operator==(const PlaybackFailure &) const = default;
};

} // namespace tavio
