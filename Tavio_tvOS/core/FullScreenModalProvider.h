#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QtQml/qqmlregistration.h>

namespace tavio {

// What a root screen would show full-screen over its routed content: one screen (`content`, a
// component) or none. Nothing sets one today.
//   FullScreenModalProvider { id: modal }      modal.content = someScreen … modal.content = null
class FullScreenModalProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQmlComponent *content READ content WRITE setContent NOTIFY contentChanged)

public:
    using QObject::QObject;

    QQmlComponent *content() const { return m_content; }
    void setContent(QQmlComponent *content) {
        if (m_content == content)
            return;
        m_content = content;
        Q_EMIT contentChanged();
    }

Q_SIGNALS:
    void contentChanged();

private:
    QPointer<QQmlComponent> m_content; // none once the component is gone
};

} // namespace tavio
