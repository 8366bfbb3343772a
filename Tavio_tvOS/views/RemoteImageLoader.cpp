#include "Tavio_tvOS/views/RemoteImageLoader.h"

#include "platform/HttpError.h"
#include "platform/HttpExchange.h"
#include "platform/HttpTarget.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScreen>
#include <QStandardPaths>
#include <QThreadPool>

#include <optional>

namespace tavio {

namespace {

Q_LOGGING_CATEGORY(lcImages, "tavio.images")

RemoteImageLoader *g_installed = nullptr;

// At most this many cache keys are remembered as handed out; then the memory starts afresh.
constexpr qsizetype kMaxRemembered = 4096;

// The canvas a GIF is drawn on, which its reader allocates whole although it reports the size of the
// first frame only; none for other formats (and for a GIF that gives none).
std::optional<QSize> canvasSize(const QByteArray &bytes) {
    if (bytes.size() < 10 || !bytes.startsWith("GIF8"))
        return std::nullopt;
    const auto at = [&bytes](int i) { return int(quint8(bytes.at(i))); };
    const QSize canvas(at(6) | at(7) << 8, at(8) | at(9) << 8);
    return canvas.isEmpty() ? std::nullopt : std::optional(canvas);
}

// Reads the picture at the size it is shown at. The JPEG, PNG and SVG readers decode straight to
// that size (PNG row by row); other formats are decoded whole and scaled at once, on the same worker.
// A picture whose header announces no size, or more than the screen can use, is refused unread.
QImage decodeAt(const QByteArray &bytes, QSize box, ImageFit fit, QSize screen) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize source = reader.size();
    if (!isUsableSize(source, screen) || !isUsableSize(canvasSize(bytes).value_or(source), screen))
        return {};
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    if (turned)
        source.transpose();
    const QSize wanted = fittedSize(source, box, fit);
    if (wanted != source && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // The scaled size applies before the orientation is corrected.
        reader.setScaledSize(turned ? wanted.transposed() : wanted);
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.size() != wanted)
        image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return drawableImage(image);
}

QSize primaryScreenSize() {
    const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    const QScreen *screen = app ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize() : QSize();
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

bool isUsableSize(QSize announced, QSize screen) {
    if (announced.isEmpty())
        return false;
    const QSize base = screen.expandedTo(QSize(1920, 1080));
    const qint64 longest = 2ll * std::max(base.width(), base.height());
    const qint64 pixels = 4ll * base.width() * base.height();
    return announced.width() <= longest && announced.height() <= longest &&
           qint64(announced.width()) * announced.height() <= pixels;
}

// One download of one URL and the tickets waiting for it.
struct RemoteImageLoader::Download {
    platform::HttpExchange *exchange = nullptr;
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
      m_disk(new QNetworkDiskCache(this)), m_decoders(std::make_unique<QThreadPool>()), m_screen(primaryScreenSize()) {
    m_disk->setCacheDirectory(cacheDir);
    m_disk->setMaximumCacheSize(kDefaultDiskBytes);
    m_network->setCache(m_disk);
    m_decoders->setMaxThreadCount(qBound(1, QThread::idealThreadCount() / 2, 4));
}

RemoteImageLoader::~RemoteImageLoader() {
    *m_alive = false;
    m_decoders->waitForDone();
    for (const auto &download : std::as_const(m_downloads)) {
        download->exchange->disconnect(this);
        download->exchange->abort();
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
    // Decoded a moment ago for another card: handed out as it is, later, like every answer.
    if (const QImage kept = cached(ticket->m_request); !kept.isNull()) {
        QMetaObject::invokeMethod(
            this,
            [weak = std::weak_ptr(ticket), kept] {
                const auto t = weak.lock();
                if (!t || t->m_cancelled || t->m_done)
                    return;
                t->m_done = true;
                if (t->m_onImage)
                    t->m_onImage(kept);
            },
            Qt::QueuedConnection);
        return;
    }
    // The same picture at the same size is being decoded: wait for that decode.
    if (const auto decoding = m_decoding.find(cacheKey(ticket->m_request)); decoding != m_decoding.end()) {
        decoding->append(ticket);
        return;
    }
    const QUrl url = ticket->m_request.url;
    if (!m_downloads.contains(url)) {
        // Downloaded before: decode the kept bytes, no request. (A kept redirect is no picture; its
        // request follows it, and the picture it leads to is kept under its own address.)
        const QVariant keptStatus = m_disk->metaData(url).attributes().value(QNetworkRequest::HttpStatusCodeAttribute);
        if (const std::unique_ptr<QIODevice> kept(keptStatus.toInt() == 200 ? m_disk->data(url) : nullptr); kept) {
            ++m_diskReads;
            decodeFor(kept->readAll(), {ticket});
            return;
        }
    }
    auto &download = m_downloads[url];
    if (!download) {
        download = std::make_shared<Download>();
        platform::HttpRequest request;
        request.url = url;
        // Sent as a plain GET, its answer goes to the disk cache as it arrives; a picture's URL names
        // one picture, so the kept copy is used whatever its age (see above). Redirects follow the
        // rule of every request; a picture carries nothing of the viewer's.
        platform::HttpExchange::Options options;
        options.maxBodyBytes = platform::kMaxImageBytes;
        options.deadlineMs = int(m_downloadDeadline.count());
        options.plainGet = true;
        download->exchange = new platform::HttpExchange(m_network, request, options, this);
        connect(download->exchange, &platform::HttpExchange::finished, this,
                [this, url, exchange = download->exchange] { downloadFinished(url, exchange); });
        download->exchange->start();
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
        download->exchange->disconnect(this);
        download->exchange->abort();
        download->exchange->deleteLater();
    }
}

void RemoteImageLoader::downloadFinished(const QUrl &url, platform::HttpExchange *exchange) {
    exchange->deleteLater();
    const auto it = m_downloads.find(url);
    if (it == m_downloads.end() || (*it)->exchange != exchange)
        return;
    const auto download = *it;
    m_downloads.erase(it);
    if (!exchange->refusal() && exchange->error() == QNetworkReply::NoError) {
        decodeFor(exchange->body(), download->tickets);
        return;
    }
    // A failed answer: each waiting ticket retries on its own schedule, or gives up.
    qCDebug(lcImages).noquote() << "Picture not loaded:" << url.toDisplayString()
                                << (exchange->refusal() ? exchange->refusal()->description() : exchange->errorString());
    for (const auto &weak : std::as_const(download->tickets)) {
        const auto ticket = weak.lock();
        if (!ticket || ticket->m_cancelled)
            continue;
        // A picture over the size limit would come as large again, a refused redirect refused again.
        if (!ticket->m_request.retry || ticket->m_retriesDone >= kMaxRetries || exchange->refusal()) {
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

void RemoteImageLoader::decodeFor(const QByteArray &bytes, const Waiting &tickets) {
    // One decode per distinct size and fit among the waiting tickets; a ticket whose decode runs
    // already joins it.
    for (const auto &weak : tickets) {
        const auto ticket = weak.lock();
        if (!ticket || ticket->m_cancelled)
            continue;
        const QString key = cacheKey(ticket->m_request);
        if (const auto decoding = m_decoding.find(key); decoding != m_decoding.end()) {
            decoding->append(weak);
            continue;
        }
        m_decoding.insert(key, {weak});
        ++m_decodesStarted;
        m_decoders->start([this, alive = m_alive, bytes, request = ticket->m_request, key, screen = m_screen] {
            const QImage image = decodeAt(bytes, request.size, request.fit, screen);
            if (!*alive)
                return;
            QMetaObject::invokeMethod(
                this, [this, key, image] { deliver(key, image); }, Qt::QueuedConnection);
        });
    }
}

QImage RemoteImageLoader::cached(const ImageRequest &request) const {
    return m_kept.value(cacheKey(request)).image;
}

void RemoteImageLoader::keep(const QString &key, const QImage &image) {
    if (const auto old = m_kept.find(key); old != m_kept.end()) {
        m_keptBytes -= old->image.sizeInBytes();
        m_kept.erase(old);
    }
    if (image.sizeInBytes() > kKeepDecodedBytes - m_keptBytes)
        return; // a burst of big pictures: the rest are decoded again if asked for
    const quint64 generation = ++m_keptGeneration;
    m_kept.insert(key, {image, generation});
    m_keptBytes += image.sizeInBytes();
    m_scheduler.scheduleAfter(kKeepDecoded, [this, alive = m_alive, key, generation] {
        if (!*alive)
            return;
        const auto it = m_kept.find(key);
        if (it == m_kept.end() || it->generation != generation)
            return;
        m_keptBytes -= it->image.sizeInBytes();
        m_kept.erase(it);
    });
}

void RemoteImageLoader::deliver(const QString &key, const QImage &image) {
    const Waiting tickets = m_decoding.take(key);
    if (!image.isNull()) {
        if (m_delivered.size() >= kMaxRemembered)
            m_delivered.clear();
        m_delivered.insert(key);
        keep(key, image);
    }
    for (const auto &weak : tickets) {
        const auto ticket = weak.lock();
        if (!ticket || ticket->m_cancelled || ticket->m_done)
            continue;
        if (image.isNull()) {
            qCDebug(lcImages).noquote() << "Picture not usable:" << ticket->m_request.url.toDisplayString();
            fail(ticket); // undecodable or refused: a retry would fetch the same bytes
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
