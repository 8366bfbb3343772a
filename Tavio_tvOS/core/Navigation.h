#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace tavio {

// Finding a navigation stack (an item whose `isNavigationStack` is true: NavigationStack.qml) from
// an item: the stack that holds the item; else the item itself when it is one; else the first stack
// below it, its children taken in order and each child's whole subtree before the next child; null
// when there is none.
// QML: Navigation.findNavigationController(view.currentPage)
class Navigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QQuickItem *findNavigationController(QQuickItem *item);
};

} // namespace tavio
