/*
 * Serves one process-wide center to C++ and to the QML singleton; post() only re-emits its
 * arguments as posted.
 */
#include "Tavio_tvOS/core/NotificationCenter.h"

#include <QQmlEngine>

namespace tavio {

NotificationCenter &NotificationCenter::defaultCenter() {
    static NotificationCenter *center = new NotificationCenter; // lives for the whole run
    return *center;
}

NotificationCenter *NotificationCenter::create(QQmlEngine *, QJSEngine *) {
    NotificationCenter *center = &defaultCenter();
    // The QML engine must not delete the shared center.
    QQmlEngine::setObjectOwnership(center, QQmlEngine::CppOwnership);
    return center;
}

void NotificationCenter::post(const QString &name, bool withEmptyObject) {
    Q_EMIT posted(name, withEmptyObject);
}

} // namespace tavio
