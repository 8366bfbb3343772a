#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavio {

// How QML reads the app's texts: the singleton `Texts` of module Tavio, over the one string table
// (never a copy of its own).
//   Texts.localized("title_logonScreen")  a Resource.Text key: prefix + key, missing-key line
//   Texts.text("Error Occured")           a key the screen names directly: shown as written when absent
//   Texts.tabBarItemTitle(1)              the title of TabBarItem 1 (movies)
//   Texts.menuItemTitle(0)                the title of MenuItem 0 (popular)
//   Texts.language                        "en", "cs" or "sk"
class Texts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString language READ language CONSTANT)

public:
    using QObject::QObject;

    QString language() const;
    Q_INVOKABLE QString localized(const QString &key) const;
    Q_INVOKABLE QString text(const QString &key) const;
    // Empty for a raw value that names no item.
    Q_INVOKABLE QString tabBarItemTitle(int rawValue) const;
    Q_INVOKABLE QString menuItemTitle(int rawValue) const;
};

} // namespace tavio
