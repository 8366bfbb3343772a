#include "Tavio_tvOS/views/RemoteImageItem.h"

#include <QHash>
#include <QImageReader>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGOpacityNode>
#include <QSGTexture>
#include <QSGTextureMaterial>

#include <cmath>
#include <mutex>
#include <utility>

namespace tavio {

namespace {

// The textures of the pictures on screen: one per picture and window, however many items show it
// (the same poster in two rows, every card's placeholder). A texture lives as long as a node draws
// it. Used by the render threads (each window has its own; the lock is for two windows at once).
std::shared_ptr<QSGTexture> sharedTexture(QQuickWindow *window, const QString &key, const QImage &image) {
    static std::mutex mutex;
    static QHash<std::pair<QQuickWindow *, QString>, std::weak_ptr<QSGTexture>> textures;
    std::lock_guard lock(mutex);
    std::weak_ptr<QSGTexture> &slot = textures[{window, key}];
    if (std::shared_ptr<QSGTexture> texture = slot.lock())
        return texture;
    if (image.isNull()) {
        textures.remove({window, key});
        return nullptr;
    }
    std::shared_ptr<QSGTexture> texture(window->createTextureFromImage(image), [window, key](QSGTexture *gone) {
        delete gone;
        std::lock_guard lock(mutex);
        if (const auto it = textures.constFind({window, key}); it != textures.cend() && it->expired())
            textures.erase(it);
    });
    texture->setFiltering(QSGTexture::Linear);
    slot = texture;
    return texture;
}

// A texture drawn into a rounded rectangle: the picture lies at `picture` (item coordinates) and
// only its part inside `clip`, with corners of `radius`, is drawn. Shares its texture.
class RoundedTextureNode final : public QSGGeometryNode {
public:
    RoundedTextureNode() : m_geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0) {
        m_geometry.setDrawingMode(QSGGeometry::DrawTriangleStrip);
        setGeometry(&m_geometry);
        setMaterial(&m_material);
        setOpaqueMaterial(&m_opaqueMaterial);
    }

    void setTexture(std::shared_ptr<QSGTexture> texture) {
        m_texture = std::move(texture);
        m_material.setTexture(m_texture.get());
        m_material.setFiltering(QSGTexture::Linear);
        m_material.setFlag(QSGMaterial::Blending, m_texture->hasAlphaChannel());
        m_opaqueMaterial.setTexture(m_texture.get());
        m_opaqueMaterial.setFiltering(QSGTexture::Linear);
        markDirty(DirtyMaterial);
    }

    // One strip of horizontal bands: the corners' rows above and below one plain band. Few, wide
    // triangles keep a software rasterizer's work on their shared edges small; without corners
    // the shape is a single rectangle.
    void setShape(const QRectF &picture, const QRectF &clip, qreal radius) {
        // Unchanged while a picture fades in: the renderer keeps its vertices.
        if (m_shaped && picture == m_picture && clip == m_clip && qFuzzyCompare(radius + 1, m_radius + 1))
            return;
        m_shaped = true;
        m_picture = picture;
        m_clip = clip;
        m_radius = radius;
        const QRectF shape = picture.intersected(clip);
        constexpr int kSegments = 6; // per quarter circle
        const qreal r = std::max<qreal>(0, std::min({radius, shape.width() / 2, shape.height() / 2}));
        const int arcRows = shape.isEmpty() ? 0 : (r > 0 ? kSegments + 1 : 1);
        m_geometry.allocate(arcRows * 4); // a left and a right point per row, top corners then bottom
        auto *v = m_geometry.vertexDataAsTexturedPoint2D();
        auto put = [&picture](QSGGeometry::TexturedPoint2D &vertex, qreal x, qreal y) {
            vertex.set(float(x), float(y), float((x - picture.left()) / picture.width()),
                       float((y - picture.top()) / picture.height()));
        };
        int n = 0;
        const auto row = [&](qreal inset, qreal y) {
            put(v[n++], shape.left() + inset, y);
            put(v[n++], shape.right() - inset, y);
        };
        for (int i = 0; i < arcRows; ++i) { // from the top edge down to the end of the corners
            const qreal angle = r > 0 ? (1 - qreal(i) / kSegments) * M_PI / 2 : 0;
            row(r - r * std::cos(angle), shape.top() + r - r * std::sin(angle));
        }
        for (int i = arcRows - 1; i >= 0; --i) { // mirrored, down to the bottom edge
            const qreal angle = r > 0 ? (1 - qreal(i) / kSegments) * M_PI / 2 : 0;
            row(r - r * std::cos(angle), shape.bottom() - r + r * std::sin(angle));
        }
        markDirty(DirtyGeometry);
    }

private:
    bool m_shaped = false;
    QRectF m_picture;
    QRectF m_clip;
    qreal m_radius = 0;
    QSGGeometry m_geometry;
    QSGTextureMaterial m_material;
    QSGOpaqueTextureMaterial m_opaqueMaterial;
    std::shared_ptr<QSGTexture> m_texture;
};

// Where a picture of `image` pixels lies inside `bounds` for a fill mode.
QRectF placed(QSizeF image, const QRectF &bounds, RemoteImageItem::FillMode mode) {
    if (image.isEmpty() || bounds.isEmpty())
        return {};
    QSizeF size = bounds.size();
    if (mode == RemoteImageItem::Fit)
        size = image.scaled(bounds.size(), Qt::KeepAspectRatio);
    else if (mode == RemoteImageItem::Fill)
        size = image.scaled(bounds.size(), Qt::KeepAspectRatioByExpanding);
    return QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

// Bundled placeholder pictures, read once per size.
QImage bundledImage(const QUrl &url, QSize size) {
    static QHash<QString, QImage> images;
    const QString path = url.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + url.path() : url.toLocalFile();
    const QString key = QStringLiteral("%1|%2x%3").arg(path).arg(size.width()).arg(size.height());
    if (const auto it = images.constFind(key); it != images.cend())
        return *it;
    QImageReader reader(path);
    const QSize natural = reader.size();
    if (natural.isValid() && !size.isEmpty())
        reader.setScaledSize(natural.scaled(size, Qt::KeepAspectRatio));
    QImage image = drawableImage(reader.read());
    if (images.size() > 64)
        images.clear();
    images.insert(key, image);
    return image;
}

enum NodeIndex { PlaceholderNode, ImageOpacityNode };

} // namespace

WindowPictures *WindowPictures::of(QQuickWindow *window) {
    if (!window)
        return nullptr;
    if (auto *pictures = window->findChild<WindowPictures *>(QString(), Qt::FindDirectChildrenOnly))
        return pictures;
    auto *pictures = new WindowPictures(window);
    QQmlEngine::setObjectOwnership(pictures, QQmlEngine::CppOwnership); // the window's, also when QML asks
    return pictures;
}

void WindowPictures::add(int delta) {
    m_pending += delta;
    Q_EMIT pendingChanged();
    if (m_pending == 0 && delta < 0) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_pending == 0)
                    Q_EMIT atRest();
            },
            Qt::QueuedConnection);
    }
}

RemoteImageItem::RemoteImageItem(QQuickItem *parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // A picture does not keep blending with its placeholder while its card scrolls.
        if (sceneCentre() != m_requestedAt) {
            m_fade.stop();
            setImageOpacity(1);
            return;
        }
        setImageOpacity(value.toReal());
    });
    connect(&m_fade, &QAbstractAnimation::stateChanged, this, [this] { updateComing(window()); });
}

RemoteImageItem::~RemoteImageItem() {
    m_fade.disconnect(this);
    cancel();
    if (m_countedIn)
        m_countedIn->add(-1);
}

void RemoteImageItem::updateComing(QQuickWindow *window) {
    const bool coming = window && (m_ticket || m_fade.state() == QAbstractAnimation::Running);
    WindowPictures *in = coming ? WindowPictures::of(window) : nullptr;
    if (in == m_countedIn)
        return;
    if (m_countedIn)
        m_countedIn->add(-1);
    m_countedIn = in;
    if (in)
        in->add(1);
}

void RemoteImageItem::setUrl(const QUrl &url) {
    if (m_url == url)
        return;
    m_url = url;
    Q_EMIT urlChanged();
    reload();
}

void RemoteImageItem::setPlaceholder(const QUrl &url) {
    if (m_placeholderUrl == url)
        return;
    m_placeholderUrl = url;
    m_placeholder = {};
    Q_EMIT placeholderChanged();
    polish();
}

void RemoteImageItem::setFillMode(FillMode mode) {
    if (m_fillMode == mode)
        return;
    m_fillMode = mode;
    Q_EMIT fillModeChanged();
    reload();
}

void RemoteImageItem::setRadius(qreal radius) {
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    update();
}

void RemoteImageItem::setRetry(bool retry) {
    if (m_retry == retry)
        return;
    m_retry = retry;
    Q_EMIT retryChanged();
}

void RemoteImageItem::setFadeDuration(int ms) {
    if (m_fadeDuration == ms)
        return;
    m_fadeDuration = ms;
    Q_EMIT fadeDurationChanged();
}

QSize RemoteImageItem::requestSize() const {
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    return (size() * scale).toSize();
}

QPointF RemoteImageItem::sceneCentre() const {
    return mapToScene(boundingRect().center());
}

bool RemoteImageItem::isSeen() const {
    if (!isVisible() || !window())
        return false;
    for (const QQuickItem *item = this; item; item = item->parentItem()) {
        if (item->opacity() <= 0)
            return false;
    }
    return true;
}

void RemoteImageItem::reload() {
    if (isComponentComplete())
        polish();
}

void RemoteImageItem::componentComplete() {
    QQuickItem::componentComplete();
    polish();
}

void RemoteImageItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        polish();
        updatePaintedRect();
        update();
    }
}

void RemoteImageItem::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        if (value.window)
            polish();
        else
            cancel(); // off screen: the download is no longer wanted
        updateComing(value.window);
    }
}

// Runs once per frame at most, after bindings settled, so url, size and mode changes coalesce.
void RemoteImageItem::updatePolish() {
    const QSize box = requestSize();
    if (!m_placeholderUrl.isEmpty() && m_placeholder.isNull() && !box.isEmpty()) {
        m_placeholder = bundledImage(m_placeholderUrl, box);
        m_placeholderDirty = true;
        updatePaintedRect();
        update();
    }
    const ImageRequest wanted{m_url, box, ImageFit(m_fillMode), m_retry};
    const bool same = wanted.url == m_loaded.url && wanted.size == m_loaded.size && wanted.fit == m_loaded.fit;
    if (same && (m_ticket || m_status == Ready || m_status == Error))
        return;
    cancel();
    m_loaded = wanted;
    if (m_url.isEmpty() || box.isEmpty()) {
        if (m_url.isEmpty())
            showImage({}, false);
        setStatus(m_url.isEmpty() ? Null : Loading);
        return;
    }
    if (!RemoteImageLoader::isLoadable(m_url)) {
        showImage({}, false);
        setStatus(Error);
        return;
    }
    RemoteImageLoader &loader = RemoteImageLoader::shared();
    if (const QImage kept = loader.cached(wanted); !kept.isNull()) {
        showImage(kept, false);
        return;
    }
    // A new picture replaces the old one only when it arrives; until then the old one stays.
    if (m_imageSize.isEmpty())
        setStatus(Loading);
    m_showAtOnce = loader.wasDelivered(wanted);
    m_requestedAt = sceneCentre();
    m_ticket = loader.load(
        wanted,
        [this](const QImage &image) {
            m_ticket.reset();
            showImage(image, !m_showAtOnce && isSeen() && sceneCentre() == m_requestedAt);
            updateComing(window());
        },
        [this] {
            m_ticket.reset();
            showImage({}, false);
            setStatus(Error);
            updateComing(window());
        });
    updateComing(window());
}

void RemoteImageItem::cancel() {
    if (m_ticket) {
        m_ticket->cancel();
        m_ticket.reset();
        updateComing(window());
    }
    m_loaded = {};
}

void RemoteImageItem::showImage(const QImage &image, bool fade) {
    m_image = image;
    m_imageSize = image.size();
    m_imageKey = image.isNull() ? QString() : RemoteImageLoader::cacheKey(m_loaded);
    m_imageDirty = true;
    m_fade.stop();
    if (image.isNull()) {
        setImageOpacity(0);
    } else if (fade && m_fadeDuration > 0) {
        setImageOpacity(0);
        m_fade.setDuration(m_fadeDuration);
        m_fade.start();
    } else {
        setImageOpacity(1);
    }
    if (!image.isNull())
        setStatus(Ready);
    updatePaintedRect();
    update();
}

void RemoteImageItem::setStatus(Status status) {
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void RemoteImageItem::setImageOpacity(qreal opacity) {
    if (qFuzzyCompare(m_imageOpacity, opacity))
        return;
    m_imageOpacity = opacity;
    Q_EMIT imageOpacityChanged();
    update();
}

void RemoteImageItem::updatePaintedRect() {
    const QRectF bounds = boundingRect();
    QRectF rect;
    if (!m_imageSize.isEmpty())
        rect = placed(m_imageSize, bounds, m_fillMode);
    else if (!m_placeholder.isNull())
        rect = placed(m_placeholder.size(), bounds, m_fillMode);
    if (rect != m_paintedRect) {
        m_paintedRect = rect;
        Q_EMIT paintedRectChanged();
    }
}

namespace {

// A picture's place in the item's nodes: a holder that has a texture node while there is a texture
// to draw (a node without one could not be drawn).
RoundedTextureNode *drawn(QSGNode *holder) {
    return static_cast<RoundedTextureNode *>(holder->firstChild());
}
void setDrawn(QSGNode *holder, std::shared_ptr<QSGTexture> texture) {
    if (!texture) {
        delete holder->firstChild();
        return;
    }
    if (!holder->firstChild())
        holder->appendChildNode(new RoundedTextureNode);
    drawn(holder)->setTexture(std::move(texture));
}

} // namespace

QSGNode *RemoteImageItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    QSGNode *root = old;
    if (!root) {
        root = new QSGNode;
        root->appendChildNode(new QSGNode);
        root->appendChildNode(new QSGOpacityNode);
        m_placeholderDirty = true;
        if (m_image.isNull() && !m_imageSize.isEmpty()) {
            // The texture went with the old nodes and the picture was kept only there: ask again.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_ticket || !m_image.isNull())
                        return;
                    m_loaded = {};
                    polish();
                },
                Qt::QueuedConnection);
        }
        m_imageDirty = !m_image.isNull();
    }
    QSGNode *placeholder = root->childAtIndex(PlaceholderNode);
    auto *image = static_cast<QSGOpacityNode *>(root->childAtIndex(ImageOpacityNode));
    const QRectF bounds = boundingRect();

    // The placeholder's texture lives only while the placeholder can be seen.
    const bool showPlaceholder = !m_placeholder.isNull() && m_imageOpacity < 1.0;
    if (showPlaceholder && (m_placeholderDirty || !drawn(placeholder))) {
        const QString key = QStringLiteral("placeholder|%1|%2x%3")
                                .arg(m_placeholderUrl.toString())
                                .arg(m_placeholder.width())
                                .arg(m_placeholder.height());
        setDrawn(placeholder, sharedTexture(window(), key, m_placeholder));
        m_placeholderDirty = false;
    } else if (!showPlaceholder) {
        setDrawn(placeholder, nullptr);
    }
    if (RoundedTextureNode *node = drawn(placeholder))
        node->setShape(placed(m_placeholder.size(), bounds, m_fillMode), bounds, m_radius);

    if (m_imageDirty) {
        setDrawn(image, m_image.isNull() ? nullptr : sharedTexture(window(), m_imageKey, m_image));
        m_image = {}; // the texture holds it now
    }
    m_imageDirty = false;
    if (RoundedTextureNode *node = drawn(image))
        node->setShape(placed(m_imageSize, bounds, m_fillMode), bounds, m_radius);
    image->setOpacity(m_imageOpacity);
    return root;
}

} // namespace tavio
