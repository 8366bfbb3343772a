#pragma once

#include "Tavio_tvOS/player/PlaybackFailure.h"

#include <QUrl>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace tavio {

// Feeds libVLC the bytes of one http(s) media link through the app's own network stack, so that
// libVLC itself never opens an address. Its own HTTP access follows a redirect to any scheme
// (file://, smb://, a capture device), and a playlist or a manifest would have it open the
// addresses listed inside. Here a redirect is followed hop by hop by the app's one follower
// (platform::HttpExchange), only within http(s) and never from https down to http; a link
// answering an error status, or whose first bytes are text (a playlist, a manifest, a page)
// instead of a video, is refused with the reason.
// Requests run on a network thread of the players' own, so a busy GUI thread never holds libVLC
// back; at most about 1.5 MB of the answer waits there for libVLC to read it.
//
// libVLC calls open, read, seek and close (the callbacks of libvlc_media_new_callbacks) on its own
// threads; they block until bytes come. interrupt() ends every wait and fails every call until
// resume(): a stop calls it before libVLC stops, which waits for its threads.
class MediaLinkReader {
public:
    explicit MediaLinkReader(QUrl link);
    ~MediaLinkReader();
    MediaLinkReader(const MediaLinkReader &) = delete;
    MediaLinkReader &operator=(const MediaLinkReader &) = delete;

    // libVLC's media callbacks: `opaque` is the reader for open, and what open handed back for the rest.
    static int open(void *opaque, void **data, uint64_t *size);
    static ssize_t read(void *data, unsigned char *buffer, size_t length);
    static int seek(void *data, uint64_t offset);
    static void close(void *data);

    // Any thread.
    void interrupt();
    void resume();
    // Why the link could not be opened; none while it reads or after an interrupt.
    std::optional<PlaybackFailure> failure() const;

    // An answer's head, redirects included, comes within 45 s or the request fails as unanswered.
    // Tests shorten that for the requests started from now on; zero or negative restores it.
    static void setHeadDeadlineForTesting(std::chrono::milliseconds deadline);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// Whether the first bytes of an answer are text rather than a video: every video container starts
// with binary bytes (a zero byte or another control byte within its first kilobyte), while a
// playlist, a manifest or a page is text, in UTF-8 or behind a UTF-16 byte order mark.
bool looksLikeText(const QByteArray &head);

} // namespace tavio
