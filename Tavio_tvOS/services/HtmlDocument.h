#pragma once

#include "platform/Error.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

struct GumboInternalOutput;
struct GumboInternalNode;

namespace tavio {

// A page the parser will not read.
struct HtmlPageError {
    enum class Kind {
        tooLarge,      // more bytes than a page may have
        tooMuchMemory, // its parse needed more memory than a page may take
        tooSlow,       // its parse needed more processor time than a page may take
        tooDeep,       // its parse needed more of the parsing thread's stack than a page may take
    };
    Kind kind = Kind::tooLarge;
    qint64 bytes = 0; // the page's size
    QString description() const;
};

// An HTML page parsed by gumbo, repaired the way a browser repairs it. Immutable once parsed, so it
// may be read from any thread.
class HtmlDocument {
public:
    // What one page may take. Markup can make gumbo's work grow much faster than the page (deep
    // unclosed nesting, formatting elements reopened in every paragraph), so the parse itself is
    // bounded too, and given up past its budget.
    static constexpr qint64 kMaxPageBytes = 4 * 1024 * 1024;
    static constexpr qint64 kMaxParseMemoryBytes = 128 * 1024 * 1024;
    static constexpr int kMaxParseMilliseconds = 2000; // of the parsing thread's processor time
    // Gumbo walks a tree it frees by recursion (it frees the body a <frameset> replaces): this much of
    // the parsing thread's stack for it, which a thread of the smallest usual stack (1 MB) has to spare.
    static constexpr qint64 kMaxParseStackBytes = 256 * 1024;

    // The parse's budget; the app always parses within the limits above. A test narrows one and widens
    // the other to show that each stops a page on its own, whatever the machine's speed.
    struct Budget {
        qint64 memoryBytes = kMaxParseMemoryBytes;
        int milliseconds = kMaxParseMilliseconds;
    };

    // The page's bytes in the encoding that `contentType` (an HTTP Content-Type value, may be empty),
    // a byte-order mark or a <meta> charset in the page names; UTF-8 when none does. Fails with an
    // HtmlPageError for a page over the limits above.
    static platform::Result<std::shared_ptr<const HtmlDocument>> parse(const QByteArray &bytes,
                                                                       const QByteArray &contentType = {});
    static platform::Result<std::shared_ptr<const HtmlDocument>>
    parse(const QByteArray &bytes, const QByteArray &contentType, const Budget &budget);
    // The page's text as UTF-8, which gumbo reads, by the same rules.
    static QByteArray toUtf8(const QByteArray &bytes, const QByteArray &contentType);

    ~HtmlDocument();
    HtmlDocument(const HtmlDocument &) = delete;
    HtmlDocument &operator=(const HtmlDocument &) = delete;

    const GumboInternalNode *root() const;

private:
    struct Arena;
    HtmlDocument(QByteArray utf8, std::unique_ptr<Arena> arena, GumboInternalOutput *output);
    QByteArray m_utf8;              // gumbo's nodes point into it
    std::unique_ptr<Arena> m_arena; // holds every node
    GumboInternalOutput *m_output = nullptr;
};

// A selector that the matcher does not understand.
struct SelectorError {
    QString selector;
    QString reason;
    QString description() const;
};

// A small CSS selector: compound selectors (a type, ".class" tokens, "#id", or "*") joined by the
// descendant combinator (white space), and several of them separated by ",". Enough for the pages
// the app reads; other syntax is refused with a SelectorError.
class CssSelector {
public:
    static platform::Result<CssSelector> parse(const QString &selector);

    // Elements nested deeper than this are neither matched nor looked into, so that a page of deep
    // nesting costs no more than its depth allows (browsers stop nesting at this depth too).
    static constexpr int kMaxDepth = 512;

    // The matching elements in document order.
    QList<const GumboInternalNode *> select(const HtmlDocument &document) const;

    // An element's attribute; empty when it has none.
    static QString attribute(const GumboInternalNode *element, const char *name);

private:
    struct Compound {
        int tag = -1;          // a GumboTag; -1: any type
        QByteArray unknownTag; // lower case, for a type gumbo has no tag for
        QString id;
        QList<QByteArray> classes; // UTF-8
    };
    using Complex = QList<Compound>; // ancestors first, the matched element last

    static bool matchesCompound(const GumboInternalNode *element, const Compound &compound);
    static bool matches(const GumboInternalNode *element, const Complex &complex);

    QList<Complex> m_alternatives;
};

} // namespace tavio
