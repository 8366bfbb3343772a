#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <optional>

namespace tavio {

// The tabs of the main screen, laid out in raw-value order (0 to 5).
enum class TabBarItem { search, movies, tvShows, concerts, trakt, settings };

namespace TabBarItems {
QList<TabBarItem> allCases();
inline int rawValue(TabBarItem item) {
    return int(item);
}
// No item outside 0 to 5.
std::optional<TabBarItem> fromRawValue(int raw);
// "search", "Movies", "series", "concerts", "trakt", "settings".
QLatin1StringView titleKey(TabBarItem item);
} // namespace TabBarItems

// The tab's localised title: prefix + key, looked up with its missing-key line.
QString title(TabBarItem item);

} // namespace tavio
