#pragma once

#include "platform/Json.h"

#include <QLatin1StringView>
#include <QList>
#include <QStringView>

#include <array>
#include <concepts>
#include <cstddef>
#include <optional>

namespace MirelKit {

// Enumerations with raw texts. Each one specialises RawTexts with its type name and its raw texts
// in declaration order (the enumerators are 0, 1, 2, ... in that order):
//
//     template <> struct RawTexts<VxImageSize> {
//         static constexpr QLatin1StringView name{"VxImageSize"};
//         static constexpr std::array values{QLatin1StringView("small"), ...};
//     };
//
// Construction from a raw text accepts exactly these texts, case-sensitively. The JSON form is the
// raw text; any other text fails the decoding.
template <class E> struct RawTexts;

template <class E>
concept RawEnum = std::is_enum_v<E> && requires {
    RawTexts<E>::name;
    RawTexts<E>::values;
};

template <RawEnum E> constexpr QLatin1StringView rawValue(E value) {
    return RawTexts<E>::values[static_cast<std::size_t>(value)];
}

template <RawEnum E> std::optional<E> fromRawValue(QStringView text) {
    const auto &values = RawTexts<E>::values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (text == values[i])
            return static_cast<E>(i);
    }
    return std::nullopt;
}

// Every case, in declaration order.
template <RawEnum E> QList<E> allCases() {
    QList<E> cases;
    for (std::size_t i = 0; i < RawTexts<E>::values.size(); ++i)
        cases.append(static_cast<E>(i));
    return cases;
}

} // namespace MirelKit

namespace platform {
template <MirelKit::RawEnum E> struct JsonCodec<E> {
    static E decode(const JsonValue &v) {
        const QString text = v.toString();
        if (const std::optional<E> value = MirelKit::fromRawValue<E>(text))
            return *value;
        v.fail(
            QStringLiteral("Cannot initialize %1 from invalid String value %2").arg(MirelKit::RawTexts<E>::name, text));
    }
    static void encode(JsonWriter &w, E value) { w.write(QString(MirelKit::rawValue(value))); }
};
} // namespace platform
