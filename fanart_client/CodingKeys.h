#pragma once

#include <QLatin1StringView>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace FanArtKit {

// The key enumeration of a record: one key per field, in field order, each key's text being the
// JSON key of its field.
template <class Key, std::size_t N> struct CodingKeyTable {
    std::array<QLatin1StringView, N> texts;

    constexpr QLatin1StringView stringValue(Key key) const { return texts[static_cast<std::size_t>(key)]; }
    // Exactly the key texts, case-sensitive; nullopt for any other text.
    std::optional<Key> key(QStringView text) const {
        for (std::size_t i = 0; i < N; ++i) {
            if (text == texts[i])
                return static_cast<Key>(i);
        }
        return std::nullopt;
    }
};

} // namespace FanArtKit
