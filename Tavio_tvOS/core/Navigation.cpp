#include "Tavio_tvOS/core/Navigation.h"

#include <QQuickItem>

namespace tavio {

namespace {

bool isNavigationStack(const QQuickItem *item) {
    return item->property("isNavigationStack").toBool();
}

// The item when it is a stack, else the first stack in its children's subtrees, in order.
QQuickItem *stackAtOrBelow(QQuickItem *item) {
    if (isNavigationStack(item))
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = stackAtOrBelow(child))
            return found;
    }
    return nullptr;
}

} // namespace

QQuickItem *Navigation::findNavigationController(QQuickItem *item) {
    if (!item)
        return nullptr;
    for (QQuickItem *above = item->parentItem(); above; above = above->parentItem()) {
        if (isNavigationStack(above))
            return above;
    }
    return stackAtOrBelow(item);
}

} // namespace tavio
