#pragma once

#include "platform/Json.h"

#include <cstddef>
#include <optional>
#include <tuple>

// Decoding and encoding of the movie and TV records. Each record lists its fields once, as member
// pointers in field order (`fields()`), beside its key enumeration; the i-th field is coded under
// the i-th key text. Internal to the library.
namespace FanArtKit::coding {

struct Access {
    template <class Record> static constexpr auto fields() {
        static_assert(std::tuple_size_v<decltype(Record::fields())> == Record::codingKeys.texts.size(),
                      "one key per field");
        return Record::fields();
    }

    // Fields are read in field order: missing or null leaves a field absent; any other JSON type
    // than the field's fails the whole record at once.
    template <class Record> static Record decode(const platform::JsonValue &value) {
        const platform::JsonObject object = value.toObject();
        Record record;
        std::size_t index = 0;
        std::apply(
            [&](auto... member) {
                ((record.*member = readField(object, Record::codingKeys.texts[index++], record.*member)), ...);
            },
            fields<Record>());
        return record;
    }

    // Fields in field order; absent ones leave their key out.
    template <class Record> static void encode(platform::JsonWriter &writer, const Record &record) {
        writer.beginObject();
        std::size_t index = 0;
        std::apply([&](auto... member) { (writer.field(Record::codingKeys.texts[index++], record.*member), ...); },
                   fields<Record>());
        writer.endObject();
    }

private:
    template <class T>
    static std::optional<T> readField(const platform::JsonObject &object, QLatin1StringView key,
                                      const std::optional<T> &) {
        return object.optional<T>(key);
    }
};

} // namespace FanArtKit::coding
