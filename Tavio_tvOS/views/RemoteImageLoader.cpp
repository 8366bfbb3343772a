#include "Tavio_tvOS/views/RemoteImageLoader.h"

#include "platform/HttpExchange.h"
#include "platform/HttpTarget.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QThreadPool>

namespace tavio {

namespace {

RemoteImageLoader *g_installed = nullptr;

// Reads the picture at the size it is shown at. JPEG decodes straight to a reduced size; other
// formats are scaled right after decoding, on the same worker thread.
QImage decodeAt(const QByteArray &bytes, QSize box, ImageFit fit) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize source = reader.size();
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        source.transpose();
    const QSize wanted = source.isValid() ? fittedSize(source, box, fit) : QSize();
    if (wanted.isValid() && wanted != source && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // The scaled size applies before the orientation is corrected.
        reader.setScaledSize(reader.transformation() & QImageIOHandler::TransformationRotate90 ? wanted.transposed()
                                                                                               : wanted);
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    const QSize target = wanted.isValid() ? wanted : fittedSize(image.size(), box, fit);
    if (target.isValid() && image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return drawableImage(image);
}

} // namespace

QImage drawableImage(const QImage &image) {
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < premultiplied.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(premultiplied.constScanLine(y));
        for (int x = 0; x < premultiplied.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return premultiplied;
        }
    }
    return premultiplied.convertToFormat(QImage::Format_RGB32);
}

QSize fittedSize(QSize source, QSize box, ImageFit fit) {
    if (source.isEmpty())
        return {};
    if (box.isEmpty())
        return source;
    if (fit == ImageFit::Stretch)
        return box;
    const QSize scaled =
        source.scaled(box, fit == ImageFit::Fit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    if (scaled.width() >= source.width() || scaled.height() >= source.height())
        return source;
    return scaled.expandedTo(QSize(1, 1));
}

// One download of one URL and the tickets waiting for it.
struct RemoteImageLoader::Download {
    QNetworkReply *reply = nullptr;
    QList<std::weak_ptr<RemoteImageTicket>> tickets;
};

RemoteImageTicket::~RemoteImageTicket() {
    cancel();
}

void RemoteImageTicket::cancel() {
    if (m_cancelled)
        return;
    m_cancelled = true;
    if (m_loader)
        m_loader->withdraw(this);
}

RemoteImageLoader::RemoteImageLoader(const QString &cacheDir, platform::Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_network(new QNetworkAccessManager(this)),
      m_disk(new QNetworkDiskCache(this)), m_decoders(std::make_unique<QThreadPool>()) {
    m_disk->setCacheDirectory(cacheDir);
    m_disk->setMaximumCacheSize(kDefaultDiskBytes);
    m_network->setCache(m_disk);
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_decoders->setMaxThreadCount(qBound(1, QThread::idealThreadCount() / 2, 4));
    setMemoryLimit(kDefaultMemoryBytes);
}

RemoteImageLoader::~RemoteImageLoader() {
    *m_alive = false;
    m_decoders->waitForDone();
    for (const auto &download : std::as_const(m_downloads)) {
        download->reply->disconnect(this);
        download->reply->abort();
    }
    if (g_installed == this)
        g_installed = nullptr;
}

RemoteImageLoader &RemoteImageLoader::shared() {
    if (g_installed)
        return *g_installed;
    static RemoteImageLoader *appLoader = new RemoteImageLoader(
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images"));
    return *appLoader;
}

void RemoteImageLoader::setShared(RemoteImageLoader *loader) {
    g_installed = loader;
}

bool RemoteImageLoader::isLoadable(const QUrl &url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString RemoteImageLoader::cacheKey(const ImageRequest &request) {
    return QStringLiteral("%1|%2x%3|%4")
        .arg(request.url.toString(QUrl::FullyEncoded))
        .arg(request.size.width())
        .arg(request.size.height())
        .arg(int(request.fit));
}

QImage RemoteImageLoader::cached(const ImageRequest &request) const {
    if (const QImage *image = m_memory.object(cacheKey(request)))
        return *image;
    return {};
}

void RemoteImageLoader::setMemoryLimit(qint64 bytes) {
    m_memory.setMaxCost(qMax<qint64>(1, bytes / 1024));
}

void RemoteImageLoader::clearMemoryCache() {
    m_memory.clear();
}

std::shared_ptr<RemoteImageTicket> RemoteImageLoader::load(const ImageRequest &request,
                                                           std::function<void(const QImage &)> onImage,
                                                           std::function<void()> onFailed) {
    std::shared_ptr<RemoteImageTicket> ticket(new RemoteImageTicket);
    ticket->m_loader = this;
    ticket->m_request = request;
    ticket->m_onImage = std::move(onImage);
    ticket->m_onFailed = std::move(onFailed);
    if (!isLoadable(request.url)) {
        // Reported later, like every answer, so callers see one order of events.
        m_scheduler.schedule([weak = std::weak_ptr(ticket)] {
            if (auto t = weak.lock(); t && !t->m_cancelled)
                fail(t);
        });
        return ticket;
    }
    start(ticket);
    return ticket;
}

void RemoteImageLoader::start(const std::shared_ptr<RemoteImageTicket> &ticket) {
    const QUrl url = ticket->m_request.url;
    if (!m_downloads.contains(url)) {
        // Downloaded before: decode the kept bytes, no request.
        if (const std::unique_ptr<QIODevice> kept(m_disk->data(url)); kept) {
            decodeFor(kept->readAll(), {ticket});
            return;
        }
    }
    auto &download = m_downloads[url];
    if (!download) {
        download = std::make_shared<Download>();
        QNetworkRequest request(url);
        // The answer goes to the disk cache as it arrives; a picture's URL names one picture, so the
        // kept copy is used whatever its age (see above).
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, true);
        download->reply = m_network->get(request);
        platform::limitAnswerSize(download->reply, platform::kMaxImageBytes);
        connect(download->reply, &QNetworkReply::finished, this,
                [this, reply = download->reply] { downloadFinished(reply); });
        ++m_requestsStarted;
        Q_EMIT requestStarted(url);
    }
    download->tickets.append(ticket);
}

void RemoteImageLoader::withdraw(RemoteImageTicket *ticket) {
    const auto it = m_downloads.find(ticket->m_request.url);
    if (it == m_downloads.end())
        return;
    auto &tickets = (*it)->tickets;
    tickets.removeIf([ticket](const std::weak_ptr<RemoteImageTicket> &weak) {
        const auto t = weak.lock();
        return !t || t.get() == ticket || t->m_cancelled;
    });
    if (tickets.isEmpty()) {
        const auto download = *it;
        m_downloads.erase(it);
        download->reply->disconnect(this);
        download->reply->abort();
        download->reply->deleteLater();
    }
}

void RemoteImageLoader::downloadFinished(QNetworkReply *reply) {
    reply->deleteLater();
    const auto it = m_downloads.find(reply->request().url());
    if (it == m_downloads.end() || (*it)->reply != reply)
        return;
    const auto download = *it;
    m_downloads.erase(it);
    if (reply->error() == QNetworkReply::NoError) {
        decodeFor(reply->readAll(), download->tickets);
        return;
    }
    // A failed answer: each waiting ticket retries on its own schedule, or gives up.
    for (const auto &weak : std::as_const(download->tickets)) {
        const auto ticket = weak.lock();
        if (!ticket || ticket->m_cancelled)
            continue;
        // A picture over the size limit would come as large again.
        if (!ticket->m_request.retry || ticket->m_retriesDone >= kMaxRetries || platform::answerTooLarge(*reply)) {
            fail(ticket);
            continue;
        }
        ++ticket->m_retriesDone;
        const platform::Milliseconds delay(1000 * ticket->m_retriesDone);
        m_scheduler.scheduleAfter(delay, [this, alive = m_alive, weak] {
            const auto t = weak.lock();
            if (*alive && t && !t->m_cancelled)
                start(t);
        });
    }
}

void RemoteImageLoader::decodeFor(const QByteArray &bytes, const QList<std::weak_ptr<RemoteImageTicket>> &tickets) {
    // One decode per distinct size and fit among the waiting tickets.
    QHash<QString, QList<std::weak_ptr<RemoteImageTicket>>> byKey;
    QHash<QString, ImageRequest> requests;
    for (const auto &weak : tickets) {
        const auto ticket = weak.lock();
        if (!ticket || ticket->m_cancelled)
            continue;
        const QString key = cacheKey(ticket->m_request);
        byKey[key].append(weak);
        requests.insert(key, ticket->m_request);
    }
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
        const ImageRequest request = requests.value(it.key());
        m_decoders->start([this, alive = m_alive, bytes, request, key = it.key(), waiting = it.value()] {
            const QImage image = decodeAt(bytes, request.size, request.fit);
            if (!*alive)
                return;
            QMetaObject::invokeMethod(
                this, [this, key, image, waiting] { deliver(key, image, waiting); }, Qt::QueuedConnection);
        });
    }
}

void RemoteImageLoader::deliver(const QString &key, const QImage &image,
                                const QList<std::weak_ptr<RemoteImageTicket>> &tickets) {
    if (!image.isNull())
        m_memory.insert(key, new QImage(image), qMax<qint64>(1, image.sizeInBytes() / 1024));
    for (const auto &weak : tickets) {
        const auto ticket = weak.lock();
        if (!ticket || ticket->m_cancelled || ticket->m_done)
            continue;
        if (image.isNull()) {
            fail(ticket); // undecodable: a retry would fetch the same bytes
            continue;
        }
        ticket->m_done = true;
        if (ticket->m_onImage)
            ticket->m_onImage(image);
    }
}

void RemoteImageLoader::fail(const std::shared_ptr<RemoteImageTicket> &ticket) {
    if (ticket->m_done)
        return;
    ticket->m_done = true;
    if (ticket->m_onFailed)
        ticket->m_onFailed();
}

} // namespace tavio
