/*
 * Lets QML reach the localisation: each method forwards to the shared string table, and the
 * raw-value methods check the integer before looking up a title.
 */
#include "Tavio_tvOS/core/Texts.h"

#include "Tavio_tvOS/core/Localization.h"
#include "Tavio_tvOS/core/MenuItem.h"
#include "Tavio_tvOS/core/TabBarItem.h"

namespace tavio {

QString Texts::language() const {
    return StringTable::shared().localization();
}

QString Texts::localized(const QString &key) const {
    return tavio::localized(Resource::textPrefix() + key);
}

QString Texts::text(const QString &key) const {
    return sharedText(key);
}

QString Texts::tabBarItemTitle(int rawValue) const {
    const auto item = TabBarItems::fromRawValue(rawValue);
    // For example, a raw value of 9 gives an empty string, not a missing-key line.
    return item ? title(*item) : QString();
}

QString Texts::menuItemTitle(int rawValue) const {
    const auto item = MenuItems::fromRawValue(rawValue);
    return item ? title(*item) : QString();
}

} // namespace tavio
