#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tavio {

// In-process notifications by name, delivered at once on the posting thread. A notification carries
// the empty value as its object or none.
// QML: the singleton `Notifications`: Notifications.post("force-focus-tabbar") posts it with the
// empty value, as the Menu relay of a split screen does.
class NotificationCenter : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Notifications)
    QML_SINGLETON

public:
    // Asks the tab bar to take the focus (its manager accepts only the empty value as object).
    static constexpr char kForceFocusTabbar[] = "force-focus-tabbar";

    static NotificationCenter &defaultCenter();
    static NotificationCenter *create(QQmlEngine *, QJSEngine *);

    void post(const QString &name, bool withEmptyObject);
    Q_INVOKABLE void post(const QString &name) { post(name, true); }

Q_SIGNALS:
    void posted(const QString &name, bool withEmptyObject);

private:
    // Not default-constructible from outside, so QML takes the one center through create() rather
    // than making its own (an inherited constructor would be public).
    explicit NotificationCenter(QObject *parent = nullptr) : QObject(parent) {}
};

} // namespace tavio
