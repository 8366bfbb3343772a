#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace tavio {

// While `active`, no key reaches the items inside `target`: what a picture covers acts on no key
// the viewer presses. The focus stays where it was, and keys for items outside `target` (an alert
// over the picture) still reach them.
//   KeyShield { target: coveredContent; active: launchOverlay.isVisible }
class KeyShield : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    explicit KeyShield(QObject *parent = nullptr);
    ~KeyShield() override;

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);
    bool active() const { return m_active; }
    void setActive(bool active);

Q_SIGNALS:
    void targetChanged();
    void activeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Watches the window the target is in now.
    void watchWindow();

    QPointer<QQuickItem> m_target;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_windowChange;
    bool m_active = false;
};

} // namespace tavio
