/*
 * Parses JSON into a flat vector of nodes indexing the kept source bytes, reads typed values from
 * it with errors that carry a path, and writes JSON text. JsonParser reads the bytes once without
 * recursion, adding one Node per value in document order: an object's members follow it as key
 * node then value subtree, and each Node's end is one past its subtree. JsonValue, JsonObject and
 * JsonArray hold the document and a node index and decode only when read; a failed read throws
 * JsonError. JsonWriter appends tokens and tracks, per open container, whether a comma is due.
 */
#include "platform/Json.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace platform {

namespace {

// The most containers open at once; as open containers live on m_open, not on the call stack, this
// bounds that list, and the 513th nested bracket fails.
constexpr std::uint32_t kMaxDepth = 512;

// Words for error messages, fitted after "expected ... but found".
const char *typeName(JsonType type) {
    switch (type) {
    case JsonType::Undefined:
        return "nothing";
    case JsonType::Null:
        return "null";
    case JsonType::Bool:
        return "a boolean";
    case JsonType::Number:
        return "a number";
    case JsonType::String:
        return "a string";
    case JsonType::Array:
        return "an array";
    case JsonType::Object:
        return "an object";
    }
    return "a value";
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Value of the four hex digits at p, e.g. "00e9" gives 233, or -1 if any is not hex; it reads
// exactly four bytes, so callers make sure they exist first.
int hex4(const char *p) {
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int h = hexValue(p[i]);
        if (h < 0)
            return -1;
        value = value * 16 + h;
    }
    return value;
}

// Length of the well-formed UTF-8 sequence at p (RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0.
int utf8SequenceLength(const unsigned char *p, const unsigned char *end) {
    const unsigned char c = p[0];
    // cont also checks p + i < end, so a sequence cut off by the end of the data is rejected
    // rather than read past.
    auto cont = [&](int i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return p + i < end && p[i] >= lo && p[i] <= hi;
    };
    // Lead bytes C0, C1 and F5 to FF, and bare continuation bytes, fall through to the final 0;
    // e.g. C3 A9 gives 2.
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    // The narrowed second-byte ranges shut out overlong forms (E0 needs A0 or more, F0 needs 90 or
    // more), UTF-16 surrogates (ED stops at 9F) and code points past U+10FFFF (F4 stops at 8F).
    if (c == 0xE0)
        return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
        return cont(1) && cont(2) ? 3 : 0;
    if (c == 0xED)
        return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    if (c == 0xF0)
        return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3)
        return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (c == 0xF4)
        return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

// Encodes one code point in one to four bytes; e.g. U+1F600 gives F0 9F 98 80.
void appendUtf8(QByteArray &out, char32_t cp) {
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

// The two-character escapes: written form after the backslash, and the character it stands for.
constexpr std::pair<char, char> kShortEscapes[] = {{'"', '"'},  {'\\', '\\'}, {'b', '\b'}, {'f', '\f'},
                                                   {'n', '\n'}, {'r', '\r'},  {'t', '\t'}};

// Escape letters the parser accepts; "/" is accepted apart from the table, which appendQuoted()
// also searches, so the writer never produces "\/".
bool isShortEscape(char written) {
    return written == '/' || std::any_of(std::begin(kShortEscapes), std::end(kShortEscapes),
                                         [written](const auto &e) { return e.first == written; });
}

char shortEscapeMeaning(char written) {
    for (const auto &[w, meaning] : kShortEscapes)
        if (w == written)
            return meaning;
    return written;
}

// Unescapes the inside of a string the parser has already checked.
QByteArray unescape(const char *p, const char *end) {
    QByteArray out;
    // The output is never longer than the escaped text, since every escape keeps or shrinks its
    // length, so this reserve suffices.
    out.reserve(end - p);
    while (p < end) {
        if (*p != '\\') {
            out.append(*p++);
            continue;
        }
        ++p;
        if (*p == 'u') {
            char32_t cp = char32_t(hex4(p + 1));
            p += 4;
            if (cp >= 0xD800 && cp <= 0xDBFF) { // the parser made sure a low surrogate follows
                const char32_t low = char32_t(hex4(p + 3));
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                p += 6;
            }
            appendUtf8(out, cp);
        } else {
            out.append(shortEscapeMeaning(*p)); // '/' stands for itself
        }
        // Steps past the last consumed character, whether a short escape letter or the last hex
        // digit.
        ++p;
    }
    return out;
}

// NotWhole and TooLarge are kept apart so toInteger() words the two failures differently.
enum class WholeNumber { Ok, NotWhole, TooLarge };

// Reads a JSON number text as a 64-bit integer from its decimal digits, exactly: "2015", "2015.0"
// and "2.015e3" give 2015; "2015.5" is not whole; anything outside the 64-bit range is too large.
WholeNumber wholeNumber(const char *p, const char *end, qint64 *out) {
    const bool negative = *p == '-';
    if (negative)
        ++p;
    // Digits of the integer and fraction parts run together, while exponent counts the place
    // shift: "2.015e3" collects 2015 with exponent -3 + 3 = 0.
    QVarLengthArray<char, 32> digits;
    qint64 exponent = 0;
    for (; p < end && isDigit(*p); ++p)
        digits.append(*p);
    if (p < end && *p == '.') {
        for (++p; p < end && isDigit(*p); ++p) {
            digits.append(*p);
            --exponent;
        }
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negativeExponent = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        qint64 e = 0;
        for (; p < end && isDigit(*p); ++p)
            e = std::min<qint64>(e * 10 + (*p - '0'), qint64(1) << 40); // saturates; far beyond any range
        exponent += negativeExponent ? -e : e;
    }
    // Leading zeros change nothing; trailing ones move into the exponent, so "2015.0" (20150, -1)
    // becomes 2015, 0 and "2.50" (250, -2) becomes 25, -1, which is not whole.
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == '0')
        ++first;
    qsizetype last = digits.size();
    while (last > first && digits[last - 1] == '0') {
        --last;
        ++exponent;
    }
    // All digits zero, whatever the exponent: "0.000" and "-0e99" both give 0.
    if (first == last) {
        *out = 0;
        return WholeNumber::Ok;
    }
    if (exponent < 0)
        return WholeNumber::NotWhole;
    // A 64-bit integer has at most 19 digits, so 20 or more places cannot fit; this also bounds
    // the multiplying loop below to at most 18 rounds.
    if (last - first + exponent > 19)
        return WholeNumber::TooLarge;
    quint64 magnitude = 0;
    for (qsizetype i = first; i < last; ++i)
        magnitude = magnitude * 10 + quint64(digits[i] - '0'); // at most 19 digits: fits
    for (qint64 i = 0; i < exponent; ++i) {
        if (magnitude > std::numeric_limits<quint64>::max() / 10)
            return WholeNumber::TooLarge;
        magnitude *= 10;
    }
    // The negative range reaches one further: -9223372036854775808 fits, 9223372036854775808 does
    // not; 0 - magnitude wraps to that minimum in unsigned arithmetic before the cast.
    const quint64 limit =
        negative ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
    if (magnitude > limit)
        return WholeNumber::TooLarge;
    *out = negative ? qint64(0 - magnitude) : qint64(magnitude);
    return WholeNumber::Ok;
}

} // namespace

// ---- errors -----------------------------------------------------------------------------------------

QString JsonError::description() const {
    // A syntax error's message already names line, column and byte; other errors are prefixed with
    // the path, e.g. "items[0].id: expected a string but found null".
    if (kind == Kind::Syntax)
        return message;
    return (path.isEmpty() ? QStringLiteral("top level") : path) + QStringLiteral(": ") + message;
}

// ---- parser -----------------------------------------------------------------------------------------

class JsonParser {
public:
    // Appends to the caller's node vector; m_begin points into bytes, which must outlive the
    // parser.
    JsonParser(const QByteArray &bytes, std::vector<JsonDocument::Node> &nodes)
        : m_begin(bytes.constData()), m_p(m_begin), m_end(m_begin + bytes.size()), m_nodes(nodes) {}

    void parse() {
        // Offsets and lengths in a Node are 32-bit, so input at or past that limit is refused
        // before any node is made.
        if (m_end - m_begin >= std::numeric_limits<std::uint32_t>::max())
            fail("the document is too large");
        // A leading byte-order mark is tolerated, as UTF-8 readers commonly do.
        if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
            m_p += 3;
        // A first guess of one node per eight bytes; the vector grows past it as needed.
        m_nodes.reserve(std::size_t(m_end - m_begin) / 8 + 4);
        // Each round parses one value, opening any containers it starts, then closes finished
        // ones; the loop ends when afterValue() finds nothing left open after the top-level value.
        for (;;) {
            parseValue();
            if (!afterValue())
                break;
        }
        skipSpace();
        if (m_p != m_end)
            fail("unexpected text after the end of the document");
    }

private:
    // A container still open: its node index and the commas seen in it so far.
    struct Open {
        std::uint32_t node;
        std::uint32_t count;
    };

    [[noreturn]] void fail(const char *what) const {
        int line = 1;
        const char *lineStart = m_begin;
        for (const char *q = m_begin; q < m_p; ++q) {
            if (*q == '\n') {
                ++line;
                lineStart = q + 1;
            }
        }
        JsonError error;
        error.kind = JsonError::Kind::Syntax;
        error.message = QStringLiteral("The data is not valid JSON: %1 at line %2, column %3 (byte %4)")
                            .arg(QLatin1StringView(what))
                            .arg(line)
                            .arg(m_p - lineStart + 1)
                            .arg(m_p - m_begin);
        throw error;
    }

    // Only the four whitespace characters JSON allows; any other, such as a form feed, ends in a
    // syntax error.
    void skipSpace() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    // end starts one past the node itself, which is right for scalars; afterValue() moves a
    // container's end past its subtree when it closes.
    std::uint32_t addNode(JsonType type, std::uint8_t flags, const char *start, std::uint32_t length) {
        const auto index = std::uint32_t(m_nodes.size());
        m_nodes.push_back({type, flags, std::uint32_t(start - m_begin), length, index + 1});
        return index;
    }

    // Parses one value; an opened container stays on the stack until afterValue() closes it.
    void parseValue() {
        for (;;) {
            skipSpace();
            if (m_p == m_end)
                fail("unexpected end of the document, expected a value");
            switch (*m_p) {
            case '{':
            case '[': {
                const bool object = *m_p == '{';
                // Checked before the push, so at most kMaxDepth containers are ever open.
                if (m_open.size() >= kMaxDepth)
                    fail("too deeply nested");
                m_open.push_back({addNode(object ? JsonType::Object : JsonType::Array, 0, m_p, 0), 0});
                ++m_p;
                // Skipping space here also serves parseKey(), which expects the key's quote at
                // once.
                skipSpace();
                if (m_p < m_end && *m_p == (object ? '}' : ']'))
                    return; // empty: afterValue() closes it
                if (object)
                    parseKey();
                continue; // the first member's value or the first element
            }
            case '"':
                parseString(false);
                return;
            case 't':
                parseLiteral("true", 4, JsonType::Bool, 1);
                return;
            case 'f':
                parseLiteral("false", 5, JsonType::Bool, 0);
                return;
            case 'n':
                parseLiteral("null", 4, JsonType::Null, 0);
                return;
            default:
                if (*m_p == '-' || isDigit(*m_p)) {
                    parseNumber();
                    return;
                }
                fail("expected a value");
            }
        }
    }

    // After a value: closes finished containers; true when another value follows (after a comma).
    bool afterValue() {
        for (;;) {
            if (m_open.empty())
                return false;
            Open &open = m_open.back();
            JsonDocument::Node &container = m_nodes[open.node];
            const bool object = container.type == JsonType::Object;
            skipSpace();
            if (m_p == m_end)
                fail(object ? "unexpected end of the document inside an object"
                            : "unexpected end of the document inside an array");
            const char close = object ? '}' : ']';
            if (*m_p == close) {
                ++m_p;
                // An empty container is closed here too; it counted no member.
                const bool empty = std::uint32_t(m_nodes.size()) == open.node + 1;
                // count holds commas, so a non-empty container has count + 1 members; "[]" and
                // "[5]" both end with count 0 and differ only in whether a node followed the
                // container's own.
                container.length = empty ? 0 : open.count + 1;
                // One past the last node of the subtree: what steps over a whole value and what
                // pathTo() tests containment against.
                container.end = std::uint32_t(m_nodes.size());
                m_open.pop_back();
                // Closing may finish the enclosing container too, as in "[[1]]", so the loop
                // checks the next one out.
                continue;
            }
            if (*m_p != ',')
                fail(object ? "expected ',' or '}' after an object member"
                            : "expected ',' or ']' after an array element");
            ++m_p;
            // A comma promises another member, so "[1,]" then fails in parseValue() with "expected
            // a value".
            ++open.count;
            if (object) {
                skipSpace();
                parseKey();
            }
            return true;
        }
    }

    void parseKey() {
        if (m_p == m_end || *m_p != '"')
            fail("expected a string as the object key");
        parseString(true);
        skipSpace();
        if (m_p == m_end || *m_p != ':')
            fail("expected ':' after the object key");
        ++m_p;
    }

    // Records only the raw bytes between the quotes and what decoding they need: Escaped for any
    // backslash, NonAscii for bytes above 0x7F; stringAt() decodes on demand.
    void parseString(bool /*key*/) {
        ++m_p; // opening quote
        const char *start = m_p;
        std::uint8_t flags = 0;
        for (;;) {
            if (m_p == m_end)
                fail("unterminated string");
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"')
                break;
            if (c == '\\') {
                flags |= JsonDocument::Escaped;
                parseEscape(flags);
                continue;
            }
            // Raw control characters, tab and newline included, must be escaped in JSON.
            if (c < 0x20)
                fail("control character inside a string");
            if (c < 0x80) {
                ++m_p;
                continue;
            }
            flags |= JsonDocument::NonAscii;
            // Each multi-byte sequence is validated here, so a string node only ever holds
            // well-formed UTF-8.
            const int n = utf8SequenceLength(reinterpret_cast<const unsigned char *>(m_p),
                                             reinterpret_cast<const unsigned char *>(m_end));
            if (n == 0)
                fail("invalid UTF-8 inside a string");
            m_p += n;
        }
        addNode(JsonType::String, flags, start, std::uint32_t(m_p - start));
        ++m_p; // closing quote
    }

    void parseEscape(std::uint8_t &flags) {
        ++m_p; // backslash
        if (m_p == m_end)
            fail("unterminated string");
        if (isShortEscape(*m_p)) {
            ++m_p;
            return;
        }
        if (*m_p != 'u')
            fail("invalid escape sequence in a string");
        // Needs the 'u' plus four hex digits before the end.
        if (m_end - m_p < 5 || hex4(m_p + 1) < 0)
            fail("invalid \\u escape in a string");
        const int unit = hex4(m_p + 1);
        m_p += 5;
        if (unit >= 0x80)
            flags |= JsonDocument::NonAscii;
        // A low surrogate may only follow a high one, and a high one must be followed at once by
        // an escaped low one, which is consumed with it, so unescape() pairs them without
        // checking.
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            fail("unpaired UTF-16 surrogate in a \\u escape");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (m_end - m_p < 6 || m_p[0] != '\\' || m_p[1] != 'u')
                fail("unpaired UTF-16 surrogate in a \\u escape");
            const int low = hex4(m_p + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                fail("unpaired UTF-16 surrogate in a \\u escape");
            m_p += 6;
        }
    }

    // For booleans the value is stored in the flags, which toBool() reads back.
    void parseLiteral(const char *word, int size, JsonType type, std::uint8_t value) {
        if (m_end - m_p < size || std::memcmp(m_p, word, std::size_t(size)) != 0)
            fail("expected a value");
        addNode(type, value, m_p, std::uint32_t(size));
        m_p += size;
    }

    // RFC 8259: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    void parseNumber() {
        const char *start = m_p;
        std::uint8_t flags = 0;
        if (*m_p == '-')
            ++m_p;
        // A leading zero stands alone; "01" passes here and is rejected by the final check.
        if (m_p < m_end && *m_p == '0') {
            ++m_p;
        } else if (m_p < m_end && isDigit(*m_p)) {
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        } else {
            fail("invalid number");
        }
        if (m_p < m_end && *m_p == '.') {
            // Fraction marks any number with a point or an exponent, so toInteger() takes the
            // exact digit-by-digit path for it.
            flags |= JsonDocument::Fraction;
            ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                fail("invalid number: digits must follow the decimal point");
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            flags |= JsonDocument::Fraction;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                fail("invalid number: digits must follow the exponent");
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        // A number must end where its grammar does: "01", "1.2.3" and "1e5e" fail here.
        if (m_p < m_end && (isDigit(*m_p) || *m_p == '.' || *m_p == 'e' || *m_p == 'E'))
            fail("invalid number");
        addNode(JsonType::Number, flags, start, std::uint32_t(m_p - start));
    }

    const char *m_begin;
    const char *m_p;
    const char *m_end;
    std::vector<JsonDocument::Node> &m_nodes;
    std::vector<Open> m_open;
};

// Parsing in the constructor means a built document is valid; bad input throws JsonError out of
// it. The nodes hold offsets into m_bytes, so the bytes stay with the document.
JsonDocument::JsonDocument(QByteArray json) : m_bytes(std::move(json)) {
    JsonParser(m_bytes, m_nodes).parse();
}

QString JsonDocument::stringAt(std::uint32_t node) const {
    const Node &n = m_nodes[node];
    const char *p = m_bytes.constData() + n.offset;
    // Three ways to decode, cheapest last: escapes are undone first, raw multi-byte text is read
    // as UTF-8, and pure ASCII as Latin-1, which gives the same characters.
    if (n.flags & Escaped)
        return QString::fromUtf8(unescape(p, p + n.length));
    if (n.flags & NonAscii)
        return QString::fromUtf8(p, n.length);
    return QString::fromLatin1(p, n.length);
}

bool JsonDocument::keyEquals(std::uint32_t node, QLatin1StringView key) const {
    const Node &n = m_nodes[node];
    const char *p = m_bytes.constData() + n.offset;
    if (!(n.flags & Escaped))
        return qsizetype(n.length) == key.size() && std::memcmp(p, key.data(), std::size_t(n.length)) == 0;
    const QByteArray plain = unescape(p, p + n.length);
    return plain.size() == key.size() && std::memcmp(plain.constData(), key.data(), std::size_t(plain.size())) == 0;
}

// Joins object keys with '.' and writes array indices in brackets: for
// {"items":[{"id":1},{"id":2}]} and the node of the 2 it gives "items[1].id"; the root gives an
// empty path.
QString JsonDocument::pathTo(std::uint32_t target) const {
    // Walks down from the root into the child whose subtree holds the target.
    QString out;
    std::uint32_t node = 0;
    while (node != target) {
        const Node &container = m_nodes[node];
        const bool object = container.type == JsonType::Object;
        std::uint32_t child = node + 1;
        std::uint32_t found = UINT32_MAX;
        for (std::uint32_t i = 0; i < container.length && found == UINT32_MAX; ++i) {
            // In an object each member is a key node followed by its value, so the value sits one
            // past the key.
            const std::uint32_t value = object ? child + 1 : child;
            // Containment by index range works because a subtree occupies the nodes from its own
            // index up to its end.
            if (target >= value && target < m_nodes[value].end) {
                if (object) {
                    if (!out.isEmpty())
                        out += QLatin1Char('.');
                    out += stringAt(child);
                } else {
                    out += QLatin1Char('[') + QString::number(i) + QLatin1Char(']');
                }
                found = value;
            }
            child = next(value);
        }
        if (found == UINT32_MAX)
            break; // only a key node gets here, and values never point at keys
        node = found;
    }
    return out;
}

// ---- values -----------------------------------------------------------------------------------------

JsonType JsonValue::type() const {
    // A value standing for a missing key, or one with no document, reports Undefined rather than
    // its container's type.
    return m_doc && m_missingKey.isNull() ? m_doc->m_nodes[m_node].type : JsonType::Undefined;
}

QString JsonValue::path() const {
    if (!m_doc)
        return {};
    QString out = m_doc->pathTo(m_node);
    // A missing key is appended to its container's path, so a missing "title" under items[0] reads
    // "items[0].title".
    if (!m_missingKey.isNull()) {
        if (!out.isEmpty())
            out += QLatin1Char('.');
        out += m_missingKey;
    }
    return out;
}

void JsonValue::fail(const QString &message, JsonError::Kind kind) const {
    throw JsonError{kind, path(), message};
}

// The error kind follows what was found: null gives ValueNotFound, a missing key KeyNotFound,
// anything else TypeMismatch with up to 40 characters of a number's text, e.g. "expected a string
// but found a number 42".
void JsonValue::failExpected(const char *expected) const {
    const JsonType actual = type();
    if (actual == JsonType::Null)
        fail(QStringLiteral("expected %1 but found null").arg(QLatin1StringView(expected)),
             JsonError::Kind::ValueNotFound);
    if (actual == JsonType::Undefined)
        fail(QStringLiteral("expected %1 but the key is missing").arg(QLatin1StringView(expected)),
             JsonError::Kind::KeyNotFound);
    QString found = QLatin1StringView(typeName(actual));
    if (actual == JsonType::Number)
        found += QLatin1Char(' ') + QString::fromLatin1(numberText().left(40));
    fail(QStringLiteral("expected %1 but found %2").arg(QLatin1StringView(expected), found),
         JsonError::Kind::TypeMismatch);
}

QString JsonValue::toString() const {
    if (type() != JsonType::String)
        failExpected("a string");
    return m_doc->stringAt(m_node);
}

// The number exactly as written, e.g. "2.015e3"; empty for any other type.
QByteArray JsonValue::numberText() const {
    if (type() != JsonType::Number)
        return {};
    const JsonDocument::Node &n = m_doc->m_nodes[m_node];
    return QByteArray(m_doc->m_bytes.constData() + n.offset, n.length);
}

qint64 JsonValue::toInteger() const {
    if (type() != JsonType::Number)
        failExpected("a whole number");
    const JsonDocument::Node &n = m_doc->m_nodes[m_node];
    const char *p = m_doc->m_bytes.constData() + n.offset;
    qint64 value = 0;
    WholeNumber result;
    // Plain integer text goes through from_chars, whose only failure here is overflow:
    // "9223372036854775808" is too large, "-9223372036854775808" fits.
    if (!(n.flags & JsonDocument::Fraction)) {
        const auto [ptr, ec] = std::from_chars(p, p + n.length, value);
        result = ec == std::errc() && ptr == p + n.length ? WholeNumber::Ok : WholeNumber::TooLarge;
    } else {
        result = wholeNumber(p, p + n.length, &value);
    }
    // A fraction such as 2.5 is reported as a type mismatch, like any non-integer.
    if (result == WholeNumber::NotWhole)
        failExpected("a whole number");
    if (result == WholeNumber::TooLarge)
        fail(QStringLiteral("the number %1 does not fit in a 64-bit integer")
                 .arg(QString::fromLatin1(numberText().left(40))),
             JsonError::Kind::TypeMismatch);
    return value;
}

double JsonValue::toDouble() const {
    if (type() != JsonType::Number)
        failExpected("a number");
    const JsonDocument::Node &n = m_doc->m_nodes[m_node];
    const char *p = m_doc->m_bytes.constData() + n.offset;
    double value = 0;
    // The whole text must be consumed and the result finite, so "1e400" fails instead of giving
    // infinity.
    const auto [ptr, ec] = std::from_chars(p, p + n.length, value);
    if (ec != std::errc() || ptr != p + n.length || !std::isfinite(value))
        fail(QStringLiteral("the number %1 does not fit in a 64-bit float")
                 .arg(QString::fromLatin1(numberText().left(40))),
             JsonError::Kind::TypeMismatch);
    return value;
}

bool JsonValue::toBool() const {
    if (type() != JsonType::Bool)
        failExpected("a boolean");
    // parseLiteral() stored true as flag 1 and false as 0.
    return m_doc->m_nodes[m_node].flags != 0;
}

JsonObject JsonValue::toObject() const {
    if (type() != JsonType::Object)
        failExpected("an object");
    return JsonObject(m_doc, m_node);
}

JsonArray JsonValue::toArray() const {
    if (type() != JsonType::Array)
        failExpected("an array");
    return JsonArray(m_doc, m_node);
}

// ---- objects and arrays -----------------------------------------------------------------------------

std::uint32_t JsonObject::findMember(QLatin1StringView key) const {
    const std::uint32_t count = m_doc->m_nodes[m_node].length;
    std::uint32_t node = m_node + 1;
    std::uint32_t found = npos;
    // Visits count members; each is a key node then its value, and next() on the value leads to
    // the following key.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (m_doc->keyEquals(node, key))
            found = node + 1; // keep looking: the last of repeated keys wins
        node = m_doc->next(node + 1);
    }
    return found;
}

JsonValue JsonObject::member(QLatin1StringView key) const {
    const std::uint32_t node = findMember(key);
    // A missing key still gives a value, Undefined, that remembers the key, so optional reads can
    // test it and required reads throw KeyNotFound with the full path.
    return node == npos ? JsonValue(m_doc, m_node, key) : JsonValue(m_doc, node);
}

// The member count set when the object closed, not its number of nodes.
qsizetype JsonObject::size() const {
    return m_doc->m_nodes[m_node].length;
}

// Builds the missing-key value only to reuse its path() for the error.
void JsonObject::failMissing(QLatin1StringView key) const {
    JsonValue(m_doc, m_node, key)
        .fail(QStringLiteral("the required key \"%1\" is missing").arg(key), JsonError::Kind::KeyNotFound);
}

qsizetype JsonArray::size() const {
    return m_doc->m_nodes[m_node].length;
}

// ---- writer -----------------------------------------------------------------------------------------

void JsonWriter::separate() {
    // A value right after its key takes no comma; otherwise a comma goes before every item but the
    // first of its container, and never at the top level, where no container is open.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasItems.empty()) {
        if (m_hasItems.back())
            m_out.append(',');
        m_hasItems.back() = true;
    }
}

// A container is itself an item of its parent, so it separates first; e.g. beginObject, key a,
// write 1, key b, write 2, endObject gives {"a":1,"b":2}.
void JsonWriter::open(char bracket) {
    separate();
    m_out.append(bracket);
    m_hasItems.push_back(false);
}

// Closing adds no comma; it drops the container's state so the parent's comma rule applies again.
void JsonWriter::close(char bracket) {
    m_out.append(bracket);
    m_hasItems.pop_back();
}

void JsonWriter::beginObject() {
    open('{');
}
void JsonWriter::endObject() {
    close('}');
}
void JsonWriter::beginArray() {
    open('[');
}
void JsonWriter::endArray() {
    close(']');
}

namespace {
void appendQuoted(QByteArray &out, const char *p, qsizetype size) {
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            out.append(char(c));
            continue;
        }
        out.append('\\');
        const auto escape = std::find_if(std::begin(kShortEscapes), std::end(kShortEscapes),
                                         [c](const auto &e) { return e.second == char(c); });
        if (escape != std::end(kShortEscapes)) {
            out.append(escape->first);
        } else {
            out.append("u00");
            out.append(hex[c >> 4]);
            out.append(hex[c & 0xF]);
        }
    }
    out.append('"');
}
} // namespace

void JsonWriter::key(QLatin1StringView key) {
    separate();
    appendQuoted(m_out, key.data(), key.size());
    m_out.append(':');
    // Tells the next separate() to add no comma between the key and its value.
    m_afterKey = true;
}

void JsonWriter::key(const QString &key) {
    separate();
    const QByteArray utf8 = key.toUtf8();
    appendQuoted(m_out, utf8.constData(), utf8.size());
    m_out.append(':');
    m_afterKey = true;
}

void JsonWriter::writeNull() {
    separate();
    m_out.append("null");
}

void JsonWriter::write(bool value) {
    separate();
    m_out.append(value ? "true" : "false");
}

void JsonWriter::write(qint64 value) {
    separate();
    m_out.append(QByteArray::number(value));
}

void JsonWriter::write(double value) {
    // JSON has no NaN or infinity, so those are written as null.
    if (!std::isfinite(value)) {
        writeNull();
        return;
    }
    separate();
    char buffer[32];
    // to_chars gives the shortest text that reads back to the same double, so 2.0 is written "2"
    // and reads back as a whole number.
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_out.append(buffer, ptr - buffer);
}

void JsonWriter::write(const QString &value) {
    separate();
    const QByteArray utf8 = value.toUtf8();
    appendQuoted(m_out, utf8.constData(), utf8.size());
}

} // namespace platform
