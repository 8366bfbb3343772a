#pragma once

#include "Tavio_tvOS/views/RemoteImageLoader.h"

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavio {

// The remote pictures of one window that are still coming or fading in. `atRest` comes once the
// last of them is shown and still, or has failed (on a later turn, so a picture that another
// replaces at once does not count as rest): whatever should keep out of their way may start then.
//   Connections { target: RemotePictures.of(Window.window); function onAtRest() { ... } }
class WindowPictures final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("One per window, from RemotePictures.of(window)")
    Q_PROPERTY(int pending READ pending NOTIFY pendingChanged)

public:
    // The window's own one, made on first use; null without a window.
    static WindowPictures *of(QQuickWindow *window);

    int pending() const { return m_pending; }

Q_SIGNALS:
    void pendingChanged();
    void atRest();

private:
    explicit WindowPictures(QObject *window) : QObject(window) {}
    friend class RemoteImageItem;
    void add(int delta);

    int m_pending = 0;
};

// QML's way to a window's pictures: RemotePictures.of(window).
class RemotePictures final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE tavio::WindowPictures *of(QQuickWindow *window) const { return WindowPictures::of(window); }
};

// A picture from the app's remote-image loader, drawn in the scene graph with rounded corners.
// It asks for the picture when it is in a window and has a size, at that size times the screen's
// scale; leaving the window or going away cancels the request. Until the picture is there it draws
// `placeholder` (a bundled image, never fetched). A picture that arrives while the item is seen and
// at rest (where it was when it asked) fades in over `fadeDuration` ms; one that arrives for an item
// that moved meanwhile (a card scrolling in), for an item nobody sees, or that was shown before,
// shows at once, and a fade stops as soon as the item moves. Once drawn, the picture is kept only as
// its texture, one for all the items of the window that show it, and the placeholder's texture goes
// once the picture covers it.
//   RemoteImageItem { url: ...; fillMode: RemoteImageItem.Fit; radius: 12; placeholder: Theme.images.fanart }
class RemoteImageItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QUrl placeholder READ placeholder WRITE setPlaceholder NOTIFY placeholderChanged)
    Q_PROPERTY(FillMode fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool retry READ retry WRITE setRetry NOTIFY retryChanged)
    Q_PROPERTY(int fadeDuration READ fadeDuration WRITE setFadeDuration NOTIFY fadeDurationChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // 0 while only the placeholder shows, 1 once the picture is fully faded in.
    Q_PROPERTY(qreal imageOpacity READ imageOpacity NOTIFY imageOpacityChanged)
    // Where the picture (or the placeholder) is drawn, in item coordinates.
    Q_PROPERTY(QRectF paintedRect READ paintedRect NOTIFY paintedRectChanged)
    // The decoded picture's size in pixels (empty without a picture).
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY statusChanged)

public:
    enum FillMode { Fit, Fill, Stretch };
    Q_ENUM(FillMode)
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit RemoteImageItem(QQuickItem *parent = nullptr);
    ~RemoteImageItem() override;

    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url);
    QUrl placeholder() const { return m_placeholderUrl; }
    void setPlaceholder(const QUrl &url);
    FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool retry() const { return m_retry; }
    void setRetry(bool retry);
    int fadeDuration() const { return m_fadeDuration; }
    void setFadeDuration(int ms);
    Status status() const { return m_status; }
    qreal imageOpacity() const { return m_imageOpacity; }
    QRectF paintedRect() const { return m_paintedRect; }
    QSize imageSize() const { return m_imageSize; }

Q_SIGNALS:
    void urlChanged();
    void placeholderChanged();
    void fillModeChanged();
    void radiusChanged();
    void retryChanged();
    void fadeDurationChanged();
    void statusChanged();
    void imageOpacityChanged();
    void paintedRectChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void componentComplete() override;
    void updatePolish() override;

private:
    void reload();
    void cancel();
    void setStatus(Status status);
    void setImageOpacity(qreal opacity);
    void showImage(const QImage &image, bool fade);
    // Counts the item among the pictures of `window` that are coming (asked for) or fading in.
    void updateComing(QQuickWindow *window);
    void updatePaintedRect();
    QSize requestSize() const;
    // Where the item's middle is in the scene: it moves with scrolling, not with the item's own scale.
    QPointF sceneCentre() const;
    // Whether anyone can see the item: shown, and not fully transparent through its parents.
    bool isSeen() const;

    QUrl m_url;
    QUrl m_placeholderUrl;
    FillMode m_fillMode = Fit;
    qreal m_radius = 0;
    bool m_retry = true;
    int m_fadeDuration = 1000;
    Status m_status = Null;
    qreal m_imageOpacity = 0;
    QRectF m_paintedRect;

    std::shared_ptr<RemoteImageTicket> m_ticket;
    ImageRequest m_loaded; // what m_image (or the running request) answers
    QImage m_image;        // until the scene graph has made it a texture
    QSize m_imageSize;
    QString m_imageKey;        // the loader's name of the picture shown; its texture is shared by that name
    bool m_showAtOnce = false; // the asked-for picture was shown before
    QPointF m_requestedAt;     // sceneCentre() when the picture was asked for, and while it fades
    QImage m_placeholder;
    bool m_imageDirty = false;
    bool m_placeholderDirty = false;
    QVariantAnimation m_fade;
    QPointer<WindowPictures> m_countedIn; // where the item counts as coming
};

} // namespace tavio
