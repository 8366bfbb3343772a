/*
 * Decodes any JSON value into JSONAny: a bool, an integer or double, a string, null, or a shared
 * immutable list or map. fromJson recurses through arrays and objects. list() and map() return
 * null unless the held alternative is that container.
 */
#include "Tavio_tvOS/services/JSONAny.h"

namespace tavio {

// JSONNull accepts only JSON null; every other type is reported as a type mismatch.
JSONNull JSONNull::fromJson(const platform::JsonValue &value) {
    if (!value.isNull())
        value.fail(QStringLiteral("Wrong type for JSONNull"), platform::JsonError::Kind::TypeMismatch);
    return {};
}

const JSONAny::List *JSONAny::list() const {
    const auto *p = get<std::shared_ptr<const List>>();
    return p ? p->get() : nullptr;
}

const JSONAny::Map *JSONAny::map() const {
    const auto *p = get<std::shared_ptr<const Map>>();
    return p ? p->get() : nullptr;
}

JSONAny JSONAny::fromJson(const platform::JsonValue &value) {
    switch (value.type()) {
    case platform::JsonType::Bool:
        return JSONAny(value.toBool());
    case platform::JsonType::Number:
        // The integer conversion is tried first; a JsonError sends the value to double instead.
        // For example, 3 stays the integer 3, while 2.5 or 1e20 become doubles.
        try {
            return JSONAny(value.toInteger());
        } catch (const platform::JsonError &) {
            return JSONAny(value.toDouble()); // a fraction, or beyond 64 bits
        }
    case platform::JsonType::String:
        return JSONAny(value.toString());
    case platform::JsonType::Null:
        return JSONAny(JSONNull{});
    case platform::JsonType::Array: {
        // The elements decode recursively into a mutable list, which is then held as shared const.
        auto list = std::make_shared<List>();
        value.toArray().forEach([&list](const platform::JsonValue &element) { list->push_back(fromJson(element)); });
        return JSONAny(std::shared_ptr<const List>(std::move(list)));
    }
    case platform::JsonType::Object: {
        auto map = std::make_shared<Map>();
        value.toObject().forEachMember([&map](QString key, const platform::JsonValue &member) {
            // insert_or_assign means that if a key arrives twice, the member seen last is kept.
            map->insert_or_assign(std::move(key), fromJson(member));
        });
        return JSONAny(std::shared_ptr<const Map>(std::move(map)));
    }
    // Undefined falls out of the switch to the type-mismatch failure below.
    case platform::JsonType::Undefined:
        break;
    }
    value.fail(QStringLiteral("Cannot decode JSONAny"), platform::JsonError::Kind::TypeMismatch);
}

} // namespace tavio
