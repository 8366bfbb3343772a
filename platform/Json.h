#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QList>
#include <QMap>
#include <QString>

#include <concepts>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// Strict JSON for model records: explicit key lists, keys matched exactly, no partial records.
//
// A record type decodes with `static T fromJson(const platform::JsonValue &)` and encodes with
// `void toJson(platform::JsonWriter &) const`; other types specialise `platform::JsonCodec<T>`.
//
//     static VxMedia fromJson(const platform::JsonValue &value) {
//         const platform::JsonObject o = value.toObject();
//         return VxMedia{o.required<QString>("_id"_L1), o.optional<double>("_score"_L1),
//                        o.required<VxSource>("_source"_L1)};
//     }
//
// Rules: a missing key or null leaves an optional field absent; a missing required key, a null
// required value or a value of another JSON type fails the record and everything that holds it.
// Integers must be whole and fit 64 bits: they are read from the number's own text, never through a
// double, so 9007199254740993 stays exact and 9223372036854775808 fails instead of wrapping. A
// number written with a fraction or exponent counts as an integer only when its exact value is whole
// ("2015.0", "2e3"). Errors name the coding path (`data[3]._source.info_labels.year`).
//
// Decoding is allocation-light: the parser records a flat index of the document and never copies
// it; keys are compared in place against the Latin-1 key of the record; paths are only built when
// decoding fails.
namespace platform {

struct JsonError {
    enum class Kind {
        Syntax,        // not JSON at all
        KeyNotFound,   // a required key is missing
        ValueNotFound, // a required value is null
        TypeMismatch,  // a value of another JSON type, or a number that does not fit
        DataCorrupted, // the right type, but a value the record refuses (a date, an enumeration text)
    };
    Kind kind = Kind::DataCorrupted;
    QString path;    // coding path of the failing value, empty for the top level
    QString message; // what is wrong with it

    // "data[3]._source.info_labels.year: expected a whole number but found a string"
    QString description() const;
    bool operator==(const JsonError &) const = default;
};

enum class JsonType : std::uint8_t { Undefined, Null, Bool, Number, String, Array, Object };

class JsonDocument;
class JsonObject;
class JsonArray;
class JsonWriter;

template <class T> struct JsonCodec;

// A JSON value inside a parsed document. Values, object and array views are small handles that
// stay valid as long as their document does; the coding path is worked out from the document only
// when a decoding fails.
class JsonValue {
public:
    JsonType type() const;
    bool isUndefined() const { return type() == JsonType::Undefined; }
    bool isNull() const { return type() == JsonType::Null; }

    // Typed reads; each throws JsonError (TypeMismatch, or ValueNotFound for null) on another type.
    QString toString() const;
    qint64 toInteger() const;
    double toDouble() const;
    bool toBool() const;
    JsonObject toObject() const;
    JsonArray toArray() const;
    // The number exactly as written in the document.
    QByteArray numberText() const;

    template <class T> T decode() const { return JsonCodec<T>::decode(*this); }

    // Fails the decoding at this value.
    [[noreturn]] void fail(const QString &message, JsonError::Kind kind = JsonError::Kind::DataCorrupted) const;
    [[noreturn]] void failExpected(const char *expected) const;
    // e.g. "data[3]._source.info_labels.year"; empty for the top level.
    QString path() const;

private:
    friend class JsonDocument;
    friend class JsonObject;
    friend class JsonArray;
    JsonValue(const JsonDocument *doc, std::uint32_t node) : m_doc(doc), m_node(node) {}
    // The missing member `key` of the object at `node`.
    JsonValue(const JsonDocument *doc, std::uint32_t node, QLatin1StringView missingKey)
        : m_doc(doc), m_missingKey(missingKey), m_node(node) {}

    const JsonDocument *m_doc = nullptr;
    QLatin1StringView m_missingKey;
    std::uint32_t m_node = 0;
};

// A view of a JSON object.
class JsonObject {
public:
    // The member under `key` (the last one if the key repeats); Undefined when there is none.
    JsonValue member(QLatin1StringView key) const;
    bool contains(QLatin1StringView key) const { return findMember(key) != npos; }
    qsizetype size() const;

    // Missing key: KeyNotFound; null: ValueNotFound; other type: TypeMismatch.
    template <class T> T required(QLatin1StringView key) const {
        const std::uint32_t node = findMember(key);
        if (node == npos)
            failMissing(key);
        return JsonCodec<T>::decode(JsonValue(m_doc, node));
    }
    // Missing key or null: nullopt.
    template <class T> std::optional<T> optional(QLatin1StringView key) const {
        const std::uint32_t node = findMember(key);
        if (node == npos)
            return std::nullopt;
        const JsonValue value(m_doc, node);
        if (value.isNull())
            return std::nullopt;
        return JsonCodec<T>::decode(value);
    }
    // Missing key or null: `fallback` (e.g. an empty list).
    template <class T> T value(QLatin1StringView key, T fallback) const {
        std::optional<T> v = optional<T>(key);
        return v ? std::move(*v) : std::move(fallback);
    }

    // Calls f(QString key, const JsonValue &value) for every member, in document order.
    template <class F> void forEachMember(F f) const;

private:
    friend class JsonValue;
    JsonObject(const JsonDocument *doc, std::uint32_t node) : m_doc(doc), m_node(node) {}
    static constexpr std::uint32_t npos = UINT32_MAX;
    std::uint32_t findMember(QLatin1StringView key) const;
    [[noreturn]] void failMissing(QLatin1StringView key) const;

    const JsonDocument *m_doc;
    std::uint32_t m_node;
};

// A view of a JSON array.
class JsonArray {
public:
    qsizetype size() const;
    // Calls f(const JsonValue &element) for every element, in order.
    template <class F> void forEach(F f) const;

private:
    friend class JsonValue;
    JsonArray(const JsonDocument *doc, std::uint32_t node) : m_doc(doc), m_node(node) {}
    const JsonDocument *m_doc;
    std::uint32_t m_node;
};

// A parsed document: a flat index over the bytes, which it keeps (implicitly shared, not copied).
class JsonDocument {
public:
    // Throws JsonError (Syntax) when the bytes are not one JSON value in UTF-8.
    explicit JsonDocument(QByteArray json);

    JsonValue root() const { return JsonValue(this, 0); }

private:
    friend class JsonValue;
    friend class JsonObject;
    friend class JsonArray;
    friend class JsonParser;

    enum Flag : std::uint8_t {
        Escaped = 1,  // string holding backslash escapes
        NonAscii = 2, // string holding bytes (or escapes) above U+007F
        Fraction = 4, // number with a fraction or an exponent
    };
    struct Node {
        JsonType type;
        std::uint8_t flags;
        std::uint32_t offset; // string/number: first byte (inside the quotes); container: its bracket
        std::uint32_t length; // string/number: bytes; container: members or elements
        std::uint32_t end;    // container: index just past its last descendant; others: own index + 1
    };

    std::uint32_t next(std::uint32_t node) const { return m_nodes[node].end; }
    QString stringAt(std::uint32_t node) const;
    QString pathTo(std::uint32_t node) const;
    bool keyEquals(std::uint32_t node, QLatin1StringView key) const;

    QByteArray m_bytes;
    std::vector<Node> m_nodes;
};

// Writes JSON in the order fields are given; optional fields that are absent are left out.
class JsonWriter {
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(QLatin1StringView key); // an ASCII key, as record key lists have
    void key(const QString &key);

    void writeNull();
    void write(bool value);
    void write(qint64 value);
    void write(double value); // shortest exact form; NaN and infinities have no JSON form: null
    void write(const QString &value);

    template <class T> void value(const T &v) { JsonCodec<T>::encode(*this, v); }
    template <class T> void field(QLatin1StringView name, const T &v) {
        key(name);
        value(v);
    }
    template <class T> void field(QLatin1StringView name, const std::optional<T> &v) {
        if (v)
            field(name, *v);
    }

    const QByteArray &bytes() const { return m_out; }

private:
    void separate();
    void open(char bracket);
    void close(char bracket);
    QByteArray m_out;
    std::vector<bool> m_hasItems; // one per open container
    bool m_afterKey = false;
};

// Decodes one value of type T from JSON text; the error (a JsonError) names where it failed.
template <class T> Result<T> decodeJson(const QByteArray &json) {
    try {
        const JsonDocument doc(json);
        return JsonCodec<T>::decode(doc.root());
    } catch (const JsonError &error) {
        return Error(error);
    }
}

// The same, throwing the JsonError: for code that decodes inside other decoding or a tryMap step.
template <class T> T decodeJsonOrThrow(const QByteArray &json) {
    const JsonDocument doc(json);
    return JsonCodec<T>::decode(doc.root());
}

template <class T> QByteArray encodeJson(const T &value) {
    JsonWriter writer;
    writer.value(value);
    return writer.bytes();
}

// ---- codecs ---------------------------------------------------------------------------------------

// Records: static fromJson / member toJson.
template <class T> struct JsonCodec {
    static T decode(const JsonValue &v) { return T::fromJson(v); }
    static void encode(JsonWriter &w, const T &value) { value.toJson(w); }
};

template <> struct JsonCodec<QString> {
    static QString decode(const JsonValue &v) { return v.toString(); }
    static void encode(JsonWriter &w, const QString &value) { w.write(value); }
};

template <> struct JsonCodec<bool> {
    static bool decode(const JsonValue &v) { return v.toBool(); }
    static void encode(JsonWriter &w, bool value) { w.write(value); }
};

template <> struct JsonCodec<double> {
    static double decode(const JsonValue &v) { return v.toDouble(); }
    static void encode(JsonWriter &w, double value) { w.write(value); }
};

template <std::integral T>
requires(!std::same_as<T, bool>) struct JsonCodec<T> {
    static T decode(const JsonValue &v) {
        const qint64 n = v.toInteger();
        if constexpr (!std::same_as<T, qint64>) {
            if (!std::in_range<T>(n))
                v.fail(QStringLiteral("the number %1 does not fit in the field").arg(n), JsonError::Kind::TypeMismatch);
        }
        return T(n);
    }
    static void encode(JsonWriter &w, T value) { w.write(qint64(value)); }
};

// A null element of a list (e.g. ["a", null]) decodes as nullopt and is written back as null.
template <class T> struct JsonCodec<std::optional<T>> {
    static std::optional<T> decode(const JsonValue &v) {
        if (v.isNull())
            return std::nullopt;
        return JsonCodec<T>::decode(v);
    }
    static void encode(JsonWriter &w, const std::optional<T> &value) {
        if (value)
            JsonCodec<T>::encode(w, *value);
        else
            w.writeNull();
    }
};

template <class T> struct JsonCodec<QList<T>> {
    static QList<T> decode(const JsonValue &v) {
        const JsonArray array = v.toArray();
        QList<T> out;
        out.reserve(array.size());
        array.forEach([&out](const JsonValue &element) { out.append(JsonCodec<T>::decode(element)); });
        return out;
    }
    static void encode(JsonWriter &w, const QList<T> &list) {
        w.beginArray();
        for (const T &element : list)
            JsonCodec<T>::encode(w, element);
        w.endArray();
    }
};

template <class T> struct JsonCodec<QMap<QString, T>> {
    static QMap<QString, T> decode(const JsonValue &v) {
        QMap<QString, T> out;
        v.toObject().forEachMember(
            [&out](QString key, const JsonValue &member) { out.insert(std::move(key), JsonCodec<T>::decode(member)); });
        return out;
    }
    static void encode(JsonWriter &w, const QMap<QString, T> &map);
};

// ---- templates over the document ------------------------------------------------------------------

template <class F> void JsonObject::forEachMember(F f) const {
    const std::uint32_t count = m_doc->m_nodes[m_node].length;
    std::uint32_t node = m_node + 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        f(m_doc->stringAt(node), JsonValue(m_doc, node + 1));
        node = m_doc->next(node + 1);
    }
}

template <class F> void JsonArray::forEach(F f) const {
    const std::uint32_t count = m_doc->m_nodes[m_node].length;
    std::uint32_t node = m_node + 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        f(JsonValue(m_doc, node));
        node = m_doc->next(node);
    }
}

template <class T> void JsonCodec<QMap<QString, T>>::encode(JsonWriter &w, const QMap<QString, T> &map) {
    w.beginObject();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        w.key(it.key());
        JsonCodec<T>::encode(w, it.value());
    }
    w.endObject();
}

} // namespace platform
