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

// An HTML page parsed by gumbo, repaired the way a browser repairs it. Immutable once parsed, so it
// may be read from any thread.
class HtmlDocument {
public:
    // The page's bytes in the encoding that `contentType` (an HTTP Content-Type value, may be empty),
    // a byte-order mark or a <meta> charset in the page names; UTF-8 when none does.
    static std::shared_ptr<const HtmlDocument> parse(const QByteArray &bytes, const QByteArray &contentType = {});
    // The page's text as UTF-8, which gumbo reads, by the same rules.
    static QByteArray toUtf8(const QByteArray &bytes, const QByteArray &contentType);

    ~HtmlDocument();
    HtmlDocument(const HtmlDocument &) = delete;
    HtmlDocument &operator=(const HtmlDocument &) = delete;

    const GumboInternalNode *root() const;

private:
    explicit HtmlDocument(QByteArray utf8);
    QByteArray m_utf8; // gumbo's nodes point into it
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
