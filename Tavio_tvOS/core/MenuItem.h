#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <optional>

namespace tavio {

// The catalogue categories the browse screens show as rows and walls, in raw-value order (0 to 7).
enum class MenuItem { popular, trending, mostWatched, news, dubbed, lastAdded, genre, watched };

namespace MenuItems {
QList<MenuItem> allCases();
inline int rawValue(MenuItem item) {
    return int(item);
}
// No item outside 0 to 7.
std::optional<MenuItem> fromRawValue(int raw);
// "popular", "trending", "most_watched", "new-releases", "new-dubbed-releases", "recently-added",
// "genre", "watch_history".
QLatin1StringView titleKey(MenuItem item);
} // namespace MenuItems

// The category's localised title: prefix + key, looked up with its missing-key line.
QString title(MenuItem item);

} // namespace tavio
