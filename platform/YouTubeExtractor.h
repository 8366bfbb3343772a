#pragma once

#include "platform/Error.h"
#include "platform/Result.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// A video as the extractor found it.
struct YouTubeVideo {
    QString identifier;
    // The one playable stream picked among the video's: the live-streaming (HLS) manifest, else the
    // stream of format 22, 18 or 36, in that order; none when the video offers none of these.
    std::optional<QUrl> streamURL;
};

struct YouTubeError {
    enum class Kind { notInstalled, timedOut, failed, unreadableAnswer, noSite, tooMuchOutput };
    Kind kind = Kind::failed;
    QString detail;

    QString description() const;
    bool operator==(const YouTubeError &) const = default;
};

// The handle of one lookup; cancelling it drops the answer and ends the work.
class YouTubeOperation {
public:
    virtual ~YouTubeOperation() = default;
    virtual void cancel() = 0;
};

// Turns a YouTube video id into a playable stream URL. The answer comes once, on the thread that
// asked (the main thread), with either a video or an error, never before getVideo() has returned.
class YouTubeClient {
public:
    using Completion = std::function<void(std::optional<YouTubeVideo>, std::optional<Error>)>;

    virtual ~YouTubeClient() = default;

    // The API key of the extractor as a whole, used by every client; never logged.
    static void setAPIKey(const QString &key);
    static QString apiKey();
    // The default client: YtDlpClient at the program of the "trailer/extractor" setting.
    static YouTubeClient &shared();

    virtual std::shared_ptr<YouTubeOperation> getVideo(const QString &identifier, Completion completion) = 0;
};

// The client over yt-dlp, run as a child process for each lookup: an argument list (no shell), the
// user's and system's yt-dlp configuration ignored, the video's watch page after "--" with the id
// percent-encoded into it, a time limit and a limit on what it may write (kMaxOutputBytes, both
// outputs together), past which it is ended. The child runs in a process group of its own with none
// of the app's descriptors beyond the standard three. However a lookup ends (answered, cancelled,
// over its limits, or still running when the app quits), whatever the child started ends with it,
// helpers left in its group or moved into a session or group of their own included, and so does the
// child if it still runs (ChildTree); a quit waits a moment for the killed child. Out of reach: a
// helper that left the group and dropped the environment it was given, once the process that started
// it has ended by itself; a program running as another user; and all of them when the app is killed
// outright (see ChildTree). It asks for the video's formats as JSON and picks the stream by the
// preference above. The program is the "trailer/extractor" setting ("yt-dlp" on the PATH when unset)
// and the video site the "services/youtube" host (no lookup without one), both read at each lookup.
// yt-dlp needs no API key.
class YtDlpClient final : public YouTubeClient {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{30000};
    // A video's JSON description, every format and caption track listed, stays well under this.
    static constexpr qint64 kMaxOutputBytes = 8 * 1024 * 1024;

    // An empty program: the setting's.
    explicit YtDlpClient(QString program = {}, std::chrono::milliseconds timeLimit = kDefaultTimeLimit);

    std::shared_ptr<YouTubeOperation> getVideo(const QString &identifier, Completion completion) override;

    QString program() const;
    // The arguments for the watch page of `identifier` on the video site at `site`.
    static QStringList arguments(const QUrl &site, const QString &identifier);
    // The stream a yt-dlp JSON description offers by the preference; only http(s) URLs count.
    static std::optional<QUrl> streamURL(const QJsonObject &info);
    // The video of a yt-dlp answer.
    static Result<YouTubeVideo> videoFrom(const QByteArray &answer, const QString &identifier);

private:
    QString m_program;
    std::chrono::milliseconds m_timeLimit;
};

} // namespace platform
