/*
 * Draws a picture file into a QImage that covers the item, then shows it as a scene-graph texture
 * cropped about the centre. prepare() can start one drawing on the thread pool and store it in a
 * process-wide Prepared slot. updatePolish() takes that image when the source and size match,
 * blocking until the worker finishes; otherwise it draws on the GUI thread. updatePaintNode()
 * turns the image into a texture and drops the CPU copy, so a lost node schedules a fresh drawing.
 */
#include "Tavio_tvOS/core/LaunchPicture.h"

#include "Tavio_tvOS/views/RemoteImageLoader.h"

#include <QImageReader>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace tavio {

namespace {

// The one picture prepare() draws, and whether an item has taken it.
struct Prepared {
    std::mutex mutex;
    std::condition_variable done;
    QUrl source;
    QSize size;
    bool waiting = false; // drawn or being drawn, not taken yet
    std::optional<QImage> image;
};

Prepared &prepared() {
    // A function-local static, built on first use and shared under its mutex by the worker and the
    // GUI thread.
    static Prepared state;
    return state;
}

// `source` drawn to cover `size`, aspect kept; opaque pictures lose their alpha channel.
QImage draw(const QUrl &source, QSize size) {
    // A qrc URL becomes a ':'-prefixed resource path for QImageReader; anything else is read as a
    // local file.
    const QString path =
        source.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + source.path() : source.toLocalFile();
    QImageReader reader(path);
    const QSize natural = reader.size();
    if (natural.isValid() && !size.isEmpty())
        reader.setScaledSize(natural.scaled(size, Qt::KeepAspectRatioByExpanding));
    const QImage image = reader.read();
    return image.isNull() ? image : drawableImage(image);
}

// The prepared picture when it is the one asked for (waiting for its drawing to end); none otherwise.
std::optional<QImage> takePrepared(const QUrl &source, QSize size) {
    Prepared &state = prepared();
    std::unique_lock lock(state.mutex);
    // A different source or size leaves the prepared picture in place for an item that asks for
    // exactly that one.
    if (!state.waiting || state.source != source || state.size != size)
        return std::nullopt;
    // Blocks until the worker stores its result; a null image from a failed read still counts as
    // stored.
    state.done.wait(lock, [&state] { return state.image.has_value(); });
    std::optional<QImage> image = std::exchange(state.image, std::nullopt);
    state.waiting = false;
    return image;
}

} // namespace

LaunchPicture::LaunchPicture(QQuickItem *parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

LaunchPicture::~LaunchPicture() = default;

void LaunchPicture::prepare(const QUrl &source, QSize size) {
    Prepared &state = prepared();
    {
        std::lock_guard lock(state.mutex);
        // Only one drawing is held at a time: a call made while one is untaken is ignored,
        // whatever its source.
        if (state.waiting)
            return;
        state.waiting = true;
        state.source = source;
        state.size = size;
        state.image.reset();
    }
    QThreadPool::globalInstance()->start([source, size] {
        QImage image = draw(source, size);
        Prepared &state = prepared();
        std::lock_guard lock(state.mutex);
        state.image = std::move(image);
        state.done.notify_all();
    });
}

void LaunchPicture::setSource(const QUrl &source) {
    if (m_source == source)
        return;
    m_source = source;
    m_drawnSize = {};
    Q_EMIT sourceChanged();
    if (isComponentComplete())
        polish();
}

void LaunchPicture::componentComplete() {
    QQuickItem::componentComplete();
    polish();
}

void LaunchPicture::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        polish();
        update();
    }
}

void LaunchPicture::updatePolish() {
    const QSize size = this->size().toSize();
    // A size equal to m_drawnSize means the current picture already fits. setSource() and the
    // lost-node path clear that size to force a redraw.
    if (m_source.isEmpty() || size.isEmpty() || size == m_drawnSize)
        return;
    m_drawnSize = size;
    m_image = takePrepared(m_source, size).value_or(QImage());
    // A null taken image falls back to a drawing here, which reads the file again.
    if (m_image.isNull())
        m_image = draw(m_source, size);
    m_imageSize = m_image.size();
    m_imageDirty = true;
    const Status status = m_image.isNull() ? Error : Ready;
    if (status != m_status) {
        m_status = status;
        Q_EMIT statusChanged();
    }
    update();
}

QSGNode *LaunchPicture::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = static_cast<QSGSimpleTextureNode *>(old);
    if (m_imageDirty) {
        m_imageDirty = false;
        if (m_image.isNull()) {
            delete node;
            return nullptr;
        }
        if (!node) {
            node = new QSGSimpleTextureNode;
            node->setOwnsTexture(true);
            node->setFiltering(QSGTexture::Linear);
        }
        node->setTexture(window()->createTextureFromImage(m_image));
        m_image = {}; // the texture holds it now
    }
    if (!node) {
        if (!m_imageSize.isEmpty()) {
            // The texture went with an old node and the picture was kept only there: draw it again.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_drawnSize = {};
                    polish();
                },
                Qt::QueuedConnection);
        }
        return nullptr;
    }
    // Cropped to fill the item, centred.
    const QSizeF item = size();
    const QSizeF picture = m_imageSize;
    // The larger ratio makes the picture cover the item. For a 2160x1080 picture in a 1920x1080
    // item the scale is 1, the shown size is 1920x1080 and the source rect starts at x 120.
    const qreal scale = std::max(item.width() / picture.width(), item.height() / picture.height());
    const QSizeF shown = item / scale;
    node->setRect(boundingRect());
    node->setSourceRect(
        QRectF(QPointF((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2), shown));
    return node;
}

} // namespace tavio
