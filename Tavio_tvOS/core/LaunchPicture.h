#pragma once

#include <QImage>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tavio {

// The launch picture: a bundled SVG drawn at the item's size, cropped to fill it. Drawing a full
// screen of it takes a while, so the entry point starts the drawing on a worker thread before it
// builds the screens (prepare()); the item takes that picture when it asks for the same one, else
// draws it itself. Once on screen the picture is kept only as the item's texture.
//   LaunchPicture { anchors.fill: parent; source: Theme.image("launchImage") }
class LaunchPicture : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
    enum Status { Null, Ready, Error };
    Q_ENUM(Status)

    explicit LaunchPicture(QQuickItem *parent = nullptr);
    ~LaunchPicture() override;

    // Starts drawing `source` at `size` pixels on a worker thread, for the first item that asks.
    static void prepare(const QUrl &source, QSize size);

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    Status status() const { return m_status; }

Q_SIGNALS:
    void sourceChanged();
    void statusChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void componentComplete() override;
    void updatePolish() override;

private:
    QUrl m_source;
    Status m_status = Null;
    QImage m_image;    // until the scene graph has made it a texture
    QSize m_drawnSize; // the size m_image (or the texture) was drawn at
    QSize m_imageSize;
    bool m_imageDirty = false;
};

} // namespace tavio
