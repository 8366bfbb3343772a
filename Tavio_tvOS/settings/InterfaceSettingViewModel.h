#pragma once

#include "Tavio_tvOS/core/AppState.h"
#include "Tavio_tvOS/core/DependencyManager.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavio {

// Reaches the shared state's interface configuration, which the interface settings screen edits.
class InterfaceSettingViewModel {
public:
    // Resolves the shared state from the locator.
    InterfaceSettingViewModel() = default;

    Inject<AppState> appState;
};

// The choices the settings screens offer, each {value: raw text, title: as shown}. Titles are the raw
// texts with a capital first letter (subtitle colours by their names) and read the same in every
// language. QML: the singleton `SettingOptions`.
class SettingOptions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Native, Custom
    Q_PROPERTY(QVariantList tabBarVariants READ tabBarVariants CONSTANT)
    // Fanart, Poster
    Q_PROPERTY(QVariantList layouts READ layouts CONSTANT)
    // Small, Medium, Big
    Q_PROPERTY(QVariantList imageSizes READ imageSizes CONSTANT)
    // Small, Big: the sizes offered for the detail backdrop
    Q_PROPERTY(QVariantList fanartSizes READ fanartSizes CONSTANT)
    // white, yellow, black, red; value is the colour's raw text ("0x00FFFFFF")
    Q_PROPERTY(QVariantList subtitleColors READ subtitleColors CONSTANT)

public:
    using QObject::QObject;

    static QVariantList tabBarVariants();
    static QVariantList layouts();
    static QVariantList imageSizes();
    static QVariantList fanartSizes();
    static QVariantList subtitleColors();
    // "medium" → "Medium"
    static QString optionTitle(const QString &raw);
};

} // namespace tavio
