#pragma once

#include "platform/Scheduler.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkDiskCache;
class QNetworkReply;
class QThreadPool;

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
// came in a disk cache (so another size needs no second download) and the decoded, resized pictures
// in a memory cache; decodes on a thread pool at the size asked for; one download per URL however
// many wait for it. Everything but decoding runs on the thread that built the loader.
class RemoteImageLoader : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxRetries = 3;
    static constexpr qint64 kDefaultMemoryBytes = 48ll * 1024 * 1024;
    static constexpr qint64 kDefaultDiskBytes = 256ll * 1024 * 1024;

    // `cacheDir`: folder of the disk cache; `scheduler`: where retries wait (virtual time in tests).
    explicit RemoteImageLoader(const QString &cacheDir, platform::Scheduler &scheduler = platform::mainScheduler(),
                               QObject *parent = nullptr);
    ~RemoteImageLoader() override;

    // The app-wide loader: the one set with setShared(), else one made on first use with its disk
    // cache in the app's cache folder.
    static RemoteImageLoader &shared();
    // Tests and benchmarks put a loader of their own in place (not owned); nullptr restores the default.
    static void setShared(RemoteImageLoader *loader);

    // Only absolute http and https URLs with a host are ever requested.
    static bool isLoadable(const QUrl &url);

    // The decoded picture when the memory cache holds it; a null image otherwise.
    QImage cached(const ImageRequest &request) const;
    // Starts (or joins) loading. `onImage` or `onFailed` runs later on this thread, at most once,
    // and never after the ticket is gone. A URL that is not loadable fails without a request.
    std::shared_ptr<RemoteImageTicket> load(const ImageRequest &request, std::function<void(const QImage &)> onImage,
                                            std::function<void()> onFailed = {});

    void setMemoryLimit(qint64 bytes);
    void clearMemoryCache();

    // What went out: requests sent to the network (disk-cache hits are not), downloads now running.
    int requestsStarted() const { return m_requestsStarted; }
    int downloadsRunning() const { return int(m_downloads.size()); }

Q_SIGNALS:
    void requestStarted(const QUrl &url);

private:
    friend class RemoteImageTicket;
    struct Download;

    void start(const std::shared_ptr<RemoteImageTicket> &ticket);
    void withdraw(RemoteImageTicket *ticket);
    void downloadFinished(QNetworkReply *reply);
    void decodeFor(const QByteArray &bytes, const QList<std::weak_ptr<RemoteImageTicket>> &tickets);
    void deliver(const QString &key, const QImage &image, const QList<std::weak_ptr<RemoteImageTicket>> &tickets);
    static void fail(const std::shared_ptr<RemoteImageTicket> &ticket);
    static QString cacheKey(const ImageRequest &request);

    platform::Scheduler &m_scheduler;
    QNetworkAccessManager *m_network = nullptr;
    QNetworkDiskCache *m_disk = nullptr;
    std::unique_ptr<QThreadPool> m_decoders;
    QCache<QString, QImage> m_memory;
    QHash<QUrl, std::shared_ptr<Download>> m_downloads;
    int m_requestsStarted = 0;
    // Lets decode results and retries find out that the loader is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tavio
