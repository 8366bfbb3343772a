#pragma once

#include "platform/Json.h"

#include <QHashFunctions>
#include <QString>

#include <map>
#include <memory>
#include <variant>
#include <vector>

namespace tavio {

// A JSON null held as a value of its own. All nulls are equal.
struct JSONNull {
    bool operator==(const JSONNull &) const { return true; }

    // Reads a null; any other value fails with the type mismatch "Wrong type for JSONNull".
    static JSONNull fromJson(const platform::JsonValue &value);
};

// Every null hashes as the one integer 0 would, as equal values must.
inline size_t qHash(const JSONNull &, size_t seed = 0) {
    return qHashMulti(seed, 0);
}

// Any JSON value, for the free-form parts of an answer. true and false stay Booleans, a whole number
// that fits 64 bits is an integer, any other number a double, a string stays text. Lists and maps are
// shared, not copied: a JSONAny never changes after decoding.
class JSONAny {
public:
    using List = std::vector<JSONAny>;
    using Map = std::map<QString, JSONAny>;
    using Value =
        std::variant<bool, qint64, double, QString, JSONNull, std::shared_ptr<const List>, std::shared_ptr<const Map>>;

    explicit JSONAny(Value value) : m_value(std::move(value)) {}

    const Value &value() const { return m_value; }
    template <class T> bool holds() const { return std::holds_alternative<T>(m_value); }
    template <class T> const T *get() const { return std::get_if<T>(&m_value); }
    const List *list() const;
    const Map *map() const;

    static JSONAny fromJson(const platform::JsonValue &value);

private:
    Value m_value;
};

} // namespace tavio
