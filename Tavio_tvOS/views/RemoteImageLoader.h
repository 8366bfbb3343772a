#pragma once

#include "platform/Scheduler.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkDiskCache;
class QNetworkReply;
class QThreadPool;

namespace platform {
class HttpExchange;
}

namespace tavio {

// How a picture is fitted to the size it is shown at.
enum class ImageFit {
    Fit,    // whole picture inside the box, aspect kept
    Fill,   // box covered, aspect kept, overflowing on one axis
    Stretch // exactly the box
};

// The size a picture of `source` pixels gets when fitted to `box`. Never larger than the source:
// the scene graph scales up when drawing, so upscaled pixels would only cost memory.
QSize fittedSize(QSize source, QSize box, ImageFit fit);

// The picture in the format it is drawn from: without an alpha channel when every pixel is opaque
// (such a picture is drawn without blending, a large saving on a software renderer), else
// premultiplied.
QImage drawableImage(const QImage &image);

struct ImageRequest {
    QUrl url;
    QSize size; // device pixels the picture is shown at; the decode targets it
    ImageFit fit = ImageFit::Fit;
    // A download that failed in the network answer is tried again up to 3 times, after 1, 2 and 3 s.
    bool retry = true;
};

// Whether a picture whose header announces `announced` pixels is worth decoding for a screen of
// `screen` device pixels: at most twice the screen's longer side on each axis and four screens' worth
// of pixels (a 4K picture on a 1080p screen), counting any screen as at least 1920 × 1080. Anything
// larger, or a picture that announces no size, is refused before it is decoded.
bool isUsableSize(QSize announced, QSize screen);

// One wish for a picture. Dropping it (or cancel()) withdraws the wish: a download nobody else
// waits for stops, and no retry follows.
class RemoteImageTicket {
public:
    ~RemoteImageTicket();
    void cancel();
    bool isCancelled() const { return m_cancelled; }

private:
    friend class RemoteImageLoader;
    RemoteImageTicket() = default;
    QPointer<class RemoteImageLoader> m_loader;
    ImageRequest m_request;
    std::function<void(const QImage &)> m_onImage;
    std::function<void()> m_onFailed;
    int m_retriesDone = 0;
    bool m_cancelled = false;
    bool m_done = false;
};

// The one remote-image loader of the app. Downloads over HTTP(S) only; keeps each download as it
// came in a disk cache (so another size needs no second download); decodes on a thread pool at the
// size asked for; one download per URL and one decode per URL, size and fit however many wait for
// them, whether the bytes come from the network or the disk cache. A decoded picture is kept in
// memory only for a moment (kKeepDecoded), for the other cards that show it at about the same time:
// the item that shows it keeps it as its texture, and nothing keeps it beside that. Everything but
// decoding runs on the thread that built the loader.
class RemoteImageLoader : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxRetries = 3;
    static constexpr qint64 kDefaultDiskBytes = 256ll * 1024 * 1024;
    // How long a decoded picture stays in memory after it was handed out, and how much at most.
    static constexpr platform::Milliseconds kKeepDecoded{2000};
    static constexpr qint64 kKeepDecodedBytes = 32ll * 1024 * 1024;
    // How long one download may take in all, its redirects and its last byte included, before it
    // fails as a time-out: a picture that trickles in never holds a connection for long.
    static constexpr platform::Milliseconds kDownloadDeadline{45000};

    // `cacheDir`: folder of the disk cache; `scheduler`: where retries wait (virtual time in tests).
    // The screen the pictures are for is the primary screen's, read now.
    explicit RemoteImageLoader(const QString &cacheDir, platform::Scheduler &scheduler = platform::mainScheduler(),
                               QObject *parent = nullptr);
    ~RemoteImageLoader() override;

    // The app-wide loader: the one set with setShared(), else one made on first use with its disk
    // cache in the app's cache folder.
    static RemoteImageLoader &shared();
    // Tests and benchmarks put a loader of their own in place (not owned); nullptr restores the default.
    static void setShared(RemoteImageLoader *loader);

    // Tests of a trickling picture shorten the deadline of the downloads started from now on.
    void setDownloadDeadline(platform::Milliseconds deadline) { m_downloadDeadline = deadline; }

    // Only absolute http and https URLs with a host are ever requested.
    static bool isLoadable(const QUrl &url);
    // The name of a picture at a size and fit (the key of everything kept of it).
    static QString cacheKey(const ImageRequest &request);

    // The decoded picture while it is kept (a moment after it was handed out); a null image otherwise.
    QImage cached(const ImageRequest &request) const;
    // Whether this picture, at this size and fit, was handed out before in this run: shown again, it
    // is no news to the viewer.
    bool wasDelivered(const ImageRequest &request) const { return m_delivered.contains(cacheKey(request)); }
    // Starts (or joins) loading. `onImage` or `onFailed` runs later on this thread, at most once,
    // and never after the ticket is gone. A URL that is not loadable fails without a request.
    std::shared_ptr<RemoteImageTicket> load(const ImageRequest &request, std::function<void(const QImage &)> onImage,
                                            std::function<void()> onFailed = {});

    // What went out: requests sent to the network (disk-cache hits are not), downloads now running,
    // reads of the disk cache and decodes started.
    int requestsStarted() const { return m_requestsStarted; }
    int downloadsRunning() const { return int(m_downloads.size()); }
    int diskReads() const { return m_diskReads; }
    int decodesStarted() const { return m_decodesStarted; }

Q_SIGNALS:
    void requestStarted(const QUrl &url);

private:
    friend class RemoteImageTicket;
    struct Download;
    using Waiting = QList<std::weak_ptr<RemoteImageTicket>>;

    void start(const std::shared_ptr<RemoteImageTicket> &ticket);
    void withdraw(RemoteImageTicket *ticket);
    void downloadFinished(const QUrl &url, platform::HttpExchange *exchange);
    void decodeFor(const QByteArray &bytes, const Waiting &tickets);
    void deliver(const QString &key, const QImage &image);
    void keep(const QString &key, const QImage &image);
    static void fail(const std::shared_ptr<RemoteImageTicket> &ticket);

    platform::Scheduler &m_scheduler;
    platform::Milliseconds m_downloadDeadline = kDownloadDeadline;
    QNetworkAccessManager *m_network = nullptr;
    QNetworkDiskCache *m_disk = nullptr;
    std::unique_ptr<QThreadPool> m_decoders;
    QSize m_screen;
    QHash<QUrl, std::shared_ptr<Download>> m_downloads;
    // Decodes running, by cache key, with the tickets waiting for each.
    QHash<QString, Waiting> m_decoding;
    // Cache keys of the pictures handed out so far (a few dozen bytes each).
    QSet<QString> m_delivered;
    // Pictures handed out in the last moment, each with the number of its keeping.
    struct Kept {
        QImage image;
        quint64 generation = 0;
    };
    QHash<QString, Kept> m_kept;
    qint64 m_keptBytes = 0;
    quint64 m_keptGeneration = 0;
    int m_requestsStarted = 0;
    int m_diskReads = 0;
    int m_decodesStarted = 0;
    // Lets decode results and retries find out that the loader is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tavio
