#include "Tavio_tvOS/views/RemoteImageItem.h"

#include <QHash>
#include <QImageReader>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGOpacityNode>
#include <QSGTexture>
#include <QSGTextureMaterial>

#include <cmath>

namespace tavio {

namespace {

// A texture drawn into a rounded rectangle: the picture lies at `picture` (item coordinates) and
// only its part inside `clip`, with corners of `radius`, is drawn. Owns its texture.
class RoundedTextureNode final : public QSGGeometryNode {
public:
    RoundedTextureNode() : m_geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0) {
        m_geometry.setDrawingMode(QSGGeometry::DrawTriangleStrip);
        setGeometry(&m_geometry);
        setMaterial(&m_material);
        setOpaqueMaterial(&m_opaqueMaterial);
    }

    void setTexture(QSGTexture *texture) {
        m_texture.reset(texture);
        texture->setFiltering(QSGTexture::Linear);
        m_material.setTexture(texture);
        m_material.setFiltering(QSGTexture::Linear);
        m_material.setFlag(QSGMaterial::Blending, texture->hasAlphaChannel());
        m_opaqueMaterial.setTexture(texture);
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
    std::unique_ptr<QSGTexture> m_texture;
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

RemoteImageItem::RemoteImageItem(QQuickItem *parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    connect(&m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setImageOpacity(value.toReal()); });
}

RemoteImageItem::~RemoteImageItem() {
    cancel();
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
    if (same && (m_ticket || !m_image.isNull() || m_status == Error))
        return;
    cancel();
    m_loaded = wanted;
    if (m_url.isEmpty() || box.isEmpty()) {
        if (m_url.isEmpty())
            showImage({}, false);
        setStatus(m_url.isEmpty() ? Null : Loading);
        return;
    }
    RemoteImageLoader &loader = RemoteImageLoader::shared();
    if (const QImage hit = loader.cached(wanted); !hit.isNull()) {
        showImage(hit, false);
        return;
    }
    if (!RemoteImageLoader::isLoadable(m_url)) {
        showImage({}, false);
        setStatus(Error);
        return;
    }
    // A new picture replaces the old one only when it arrives; until then the old one stays.
    if (m_image.isNull())
        setStatus(Loading);
    m_ticket = loader.load(
        wanted,
        [this](const QImage &image) {
            m_ticket.reset();
            showImage(image, true);
        },
        [this] {
            m_ticket.reset();
            showImage({}, false);
            setStatus(Error);
        });
}

void RemoteImageItem::cancel() {
    if (m_ticket) {
        m_ticket->cancel();
        m_ticket.reset();
    }
    m_loaded = {};
}

void RemoteImageItem::showImage(const QImage &image, bool fade) {
    m_image = image;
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
    if (!m_image.isNull())
        rect = placed(m_image.size(), bounds, m_fillMode);
    else if (!m_placeholder.isNull())
        rect = placed(m_placeholder.size(), bounds, m_fillMode);
    if (rect != m_paintedRect) {
        m_paintedRect = rect;
        Q_EMIT paintedRectChanged();
    }
}

QSGNode *RemoteImageItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    QSGNode *root = old;
    if (!root) {
        root = new QSGNode;
        root->appendChildNode(new RoundedTextureNode);
        auto *opacity = new QSGOpacityNode;
        opacity->appendChildNode(new RoundedTextureNode);
        root->appendChildNode(opacity);
        m_imageDirty = m_placeholderDirty = true;
    }
    auto *placeholderNode = static_cast<RoundedTextureNode *>(root->childAtIndex(PlaceholderNode));
    auto *opacityNode = static_cast<QSGOpacityNode *>(root->childAtIndex(ImageOpacityNode));
    auto *imageNode = static_cast<RoundedTextureNode *>(opacityNode->firstChild());
    const QRectF bounds = boundingRect();

    if (m_placeholderDirty && !m_placeholder.isNull())
        placeholderNode->setTexture(window()->createTextureFromImage(m_placeholder));
    m_placeholderDirty = false;
    const bool showPlaceholder = !m_placeholder.isNull() && m_imageOpacity < 1.0;
    placeholderNode->setShape(showPlaceholder ? placed(m_placeholder.size(), bounds, m_fillMode) : QRectF(), bounds,
                              m_radius);

    if (m_imageDirty && !m_image.isNull())
        imageNode->setTexture(window()->createTextureFromImage(m_image));
    m_imageDirty = false;
    imageNode->setShape(m_image.isNull() ? QRectF() : placed(m_image.size(), bounds, m_fillMode), bounds, m_radius);
    opacityNode->setOpacity(m_imageOpacity);
    return root;
}

} // namespace tavio
