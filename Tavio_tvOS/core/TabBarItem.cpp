/*
 * Maps the tab enum to and from raw integers and to its localisation key. One key table, indexed
 * by raw value, sets both the valid range and the keys.
 */
#include "Tavio_tvOS/core/TabBarItem.h"

#include "Tavio_tvOS/core/Localization.h"

#include <array>

namespace tavio {

namespace {
// The entries must keep the enum's order: index n is the key of raw value n, and the size (6)
// bounds allCases and fromRawValue.
constexpr std::array kTitleKeys{QLatin1StringView("search"), QLatin1StringView("Movies"),
                                QLatin1StringView("series"), QLatin1StringView("concerts"),
                                QLatin1StringView("trakt"),  QLatin1StringView("settings")};
} // namespace

QList<TabBarItem> TabBarItems::allCases() {
    QList<TabBarItem> cases;
    for (int raw = 0; raw < int(kTitleKeys.size()); ++raw)
        cases.append(TabBarItem(raw));
    return cases;
}

std::optional<TabBarItem> TabBarItems::fromRawValue(int raw) {
    if (raw < 0 || raw >= int(kTitleKeys.size()))
        return std::nullopt;
    return TabBarItem(raw);
}

QLatin1StringView TabBarItems::titleKey(TabBarItem item) {
    // This index is not checked, so the item must be one of the six enumerators.
    return kTitleKeys[std::size_t(item)];
}

QString title(TabBarItem item) {
    return localized(Resource::textPrefix() + TabBarItems::titleKey(item));
}

} // namespace tavio
