/*
 * Maps each MenuItem to a localized title through a table of key strings indexed by the item's raw
 * value. The length of that table bounds both allCases() and fromRawValue().
 */
#include "Tavio_tvOS/core/MenuItem.h"

#include "Tavio_tvOS/core/Localization.h"

#include <array>

namespace tavio {

namespace {
// Position i holds the key of MenuItem(i), so inserting a key shifts every later item's title.
constexpr std::array kTitleKeys{QLatin1StringView("popular"),
                                QLatin1StringView("trending"),
                                QLatin1StringView("most_watched"),
                                QLatin1StringView("new-releases"),
                                QLatin1StringView("new-dubbed-releases"),
                                QLatin1StringView("recently-added"),
                                QLatin1StringView("genre"),
                                QLatin1StringView("watch_history")};
} // namespace

QList<MenuItem> MenuItems::allCases() {
    QList<MenuItem> cases;
    for (int raw = 0; raw < int(kTitleKeys.size()); ++raw)
        cases.append(MenuItem(raw));
    return cases;
}

std::optional<MenuItem> MenuItems::fromRawValue(int raw) {
    // A raw value out of range, for example -1 or 8 with eight keys, gives nullopt.
    if (raw < 0 || raw >= int(kTitleKeys.size()))
        return std::nullopt;
    return MenuItem(raw);
}

QLatin1StringView MenuItems::titleKey(MenuItem item) {
    return kTitleKeys[std::size_t(item)];
}

QString title(MenuItem item) {
    return localized(Resource::textPrefix() + MenuItems::titleKey(item));
}

} // namespace tavio
