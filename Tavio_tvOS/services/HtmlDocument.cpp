#include "Tavio_tvOS/services/HtmlDocument.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <gumbo.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace tavio {

namespace {

// The "charset" parameter of a Content-Type value, or of a <meta> tag near the start of the page.
QByteArray declaredCharset(const QByteArray &bytes, const QByteArray &contentType) {
    static const QRegularExpression inHeader(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9._:-]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (const auto m = inHeader.match(QString::fromLatin1(contentType)); m.hasMatch())
        return m.captured(1).toLatin1();
    // As browsers do: a <meta charset> or a <meta http-equiv> content type within the first 1024 bytes.
    static const QRegularExpression inMeta(QStringLiteral("<meta[^>]*?charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9._:-]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (const auto m = inMeta.match(QString::fromLatin1(bytes.left(1024))); m.hasMatch())
        return m.captured(1).toLatin1();
    return {};
}

bool isElement(const GumboNode *node) {
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

bool isHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Whether the white-space separated list holds `token` exactly.
bool hasToken(QByteArrayView list, QByteArrayView token) {
    qsizetype i = 0;
    while (i < list.size()) {
        while (i < list.size() && isHtmlSpace(list[i]))
            ++i;
        const qsizetype start = i;
        while (i < list.size() && !isHtmlSpace(list[i]))
            ++i;
        if (i > start && list.sliced(start, i - start) == token)
            return true;
    }
    return false;
}

bool isIdentifierChar(QChar c) {
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c.unicode() > 0x7f;
}

std::int64_t threadCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

// Everything gumbo allocates for one page comes from here, within a budget of memory, of the
// parsing thread's processor time and of its stack. Past any, the parse is abandoned by a jump out of
// gumbo, which keeps no state outside its allocations, and everything it took is freed with the arena.
// The arena frees the page's blocks itself, in a loop: gumbo frees a tree by recursing once per level
// of nesting, which a deep page (a few hundred thousand nested elements fit in a page) turns into a
// stack overflow. While parsing it still frees a tree that way (the body, when a <frameset> replaces
// it), so every call it makes here checks how deep it has gone.
struct HtmlDocument::Arena {
    struct alignas(std::max_align_t) Block {
        Block *previous;
        Block *next;
        size_t size;
    };

    std::jmp_buf jump;
    Block *blocks = nullptr;
    size_t used = 0;
    unsigned allocations = 0;
    std::int64_t cpuDeadline = 0;
    size_t memoryBudget = size_t(kMaxParseMemoryBytes);
    // Where the parse began on the parsing thread's stack, as a number (0 outside a parse): frames are
    // compared by address, as subtracting pointers into different objects is undefined.
    std::uintptr_t stackStart = 0;
    HtmlPageError::Kind exceeded = HtmlPageError::Kind::tooMuchMemory;

    // Gumbo's recursion goes past kMaxParseStackBytes of the stack (the stack grows down).
    bool tooDeep() const {
        const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        return stackStart != 0 && here < stackStart && stackStart - here > std::uintptr_t(kMaxParseStackBytes);
    }

    ~Arena() {
        while (blocks) {
            Block *next = blocks->next;
            std::free(blocks);
            blocks = next;
        }
    }

    // Called by gumbo. Nothing here may need destroying when it jumps.
    static void *allocate(void *userdata, size_t size) {
        auto *arena = static_cast<Arena *>(userdata);
        if (arena->tooDeep()) {
            arena->exceeded = HtmlPageError::Kind::tooDeep;
            std::longjmp(arena->jump, 1);
        }
        if (arena->used + size > arena->memoryBudget) {
            arena->exceeded = HtmlPageError::Kind::tooMuchMemory;
            std::longjmp(arena->jump, 1);
        }
        // The clock costs a system call; every few hundred allocations (each token makes some) is
        // often enough.
        if (++arena->allocations % 256 == 0 && threadCpuNanoseconds() > arena->cpuDeadline) {
            arena->exceeded = HtmlPageError::Kind::tooSlow;
            std::longjmp(arena->jump, 1);
        }
        auto *block = static_cast<Block *>(std::malloc(sizeof(Block) + size));
        if (!block) {
            arena->exceeded = HtmlPageError::Kind::tooMuchMemory;
            std::longjmp(arena->jump, 1);
        }
        block->previous = nullptr;
        block->next = arena->blocks;
        block->size = size;
        if (arena->blocks)
            arena->blocks->previous = block;
        arena->blocks = block;
        arena->used += size;
        return block + 1;
    }

    static void deallocate(void *userdata, void *pointer) {
        auto *arena = static_cast<Arena *>(userdata);
        // Gumbo frees an element's attributes before it goes down into its children.
        if (arena->tooDeep()) {
            arena->exceeded = HtmlPageError::Kind::tooDeep;
            std::longjmp(arena->jump, 1);
        }
        if (!pointer)
            return;
        Block *block = static_cast<Block *>(pointer) - 1;
        if (block->previous)
            block->previous->next = block->next;
        else
            arena->blocks = block->next;
        if (block->next)
            block->next->previous = block->previous;
        arena->used -= block->size;
        std::free(block);
    }

    GumboOptions options() {
        GumboOptions options = kGumboDefaultOptions;
        options.allocator = &Arena::allocate;
        options.deallocator = &Arena::deallocate;
        options.userdata = this;
        // The parse errors are never read; gumbo would copy the open elements into each one.
        options.max_errors = 0;
        return options;
    }

    // The page parsed, or null when a budget ran out (the arena then holds what gumbo had made).
    GumboOutput *parse(const QByteArray &utf8, const Budget &budget) {
        memoryBudget = size_t(budget.memoryBytes);
        cpuDeadline = threadCpuNanoseconds() + std::int64_t(budget.milliseconds) * 1000000;
        const GumboOptions parseOptions = options();
        stackStart = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        if (setjmp(jump) != 0) {
            stackStart = 0;
            return nullptr;
        }
        GumboOutput *output = gumbo_parse_with_options(&parseOptions, utf8.constData(), size_t(utf8.size()));
        stackStart = 0;
        return output;
    }
};

QString HtmlPageError::description() const {
    switch (kind) {
    case Kind::tooLarge:
        return QStringLiteral("The page is %1 bytes long, more than the %2 MB a page may have.")
            .arg(bytes)
            .arg(HtmlDocument::kMaxPageBytes / (1024 * 1024));
    case Kind::tooMuchMemory:
        return QStringLiteral("The page cannot be read: its markup needs more than the %1 MB a page may take.")
            .arg(HtmlDocument::kMaxParseMemoryBytes / (1024 * 1024));
    case Kind::tooSlow:
        return QStringLiteral("The page cannot be read: its markup takes longer than the %1 s a page may take.")
            .arg(double(HtmlDocument::kMaxParseMilliseconds) / 1000);
    case Kind::tooDeep:
        return QStringLiteral("The page cannot be read: its markup is nested too deeply.");
    }
    return {};
}

QByteArray HtmlDocument::toUtf8(const QByteArray &bytes, const QByteArray &contentType) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.mid(3);
    QByteArray charset;
    if (bytes.startsWith("\xFF\xFE"))
        charset = "UTF-16LE";
    else if (bytes.startsWith("\xFE\xFF"))
        charset = "UTF-16BE";
    else
        charset = declaredCharset(bytes, contentType).toLower();
    if (charset.isEmpty() || charset == "utf-8" || charset == "utf8")
        return bytes;
    QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return bytes; // a name nobody knows: read it as UTF-8, which gumbo repairs
    const QString text = decoder.decode(bytes);
    return text.toUtf8();
}

platform::Result<std::shared_ptr<const HtmlDocument>> HtmlDocument::parse(const QByteArray &bytes,
                                                                          const QByteArray &contentType) {
    return parse(bytes, contentType, Budget{});
}

platform::Result<std::shared_ptr<const HtmlDocument>>
HtmlDocument::parse(const QByteArray &bytes, const QByteArray &contentType, const Budget &budget) {
    if (bytes.size() > kMaxPageBytes)
        return HtmlPageError{HtmlPageError::Kind::tooLarge, bytes.size()};
    QByteArray utf8 = toUtf8(bytes, contentType);
    auto arena = std::make_unique<Arena>();
    GumboOutput *output = arena->parse(utf8, budget);
    if (!output)
        return HtmlPageError{arena->exceeded, bytes.size()};
    return std::shared_ptr<const HtmlDocument>(new HtmlDocument(std::move(utf8), std::move(arena), output));
}

HtmlDocument::HtmlDocument(QByteArray utf8, std::unique_ptr<Arena> arena, GumboOutput *output)
    : m_utf8(std::move(utf8)), m_arena(std::move(arena)), m_output(output) {}

// Not gumbo_destroy_output: the arena frees every block gumbo took, without recursing into the tree.
HtmlDocument::~HtmlDocument() = default;

const GumboNode *HtmlDocument::root() const {
    return m_output ? m_output->root : nullptr;
}

QString SelectorError::description() const {
    return QStringLiteral("The selector \"%1\" cannot be used: %2").arg(selector, reason);
}

platform::Result<CssSelector> CssSelector::parse(const QString &selector) {
    const auto refuse = [&selector](const QString &reason) { return platform::Error(SelectorError{selector, reason}); };
    // Compiled once: compiling a pattern costs far more than splitting a selector with it.
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    CssSelector out;
    for (const QString &alternative : selector.split(u',')) {
        Complex complex;
        for (const QString &part : alternative.split(whiteSpace, Qt::SkipEmptyParts)) {
            Compound compound;
            qsizetype i = 0;
            if (part.at(0) == u'*') {
                i = 1;
            } else if (isIdentifierChar(part.at(0))) {
                while (i < part.size() && isIdentifierChar(part.at(i)))
                    ++i;
                const QByteArray name = part.left(i).toLower().toUtf8();
                compound.tag = gumbo_tag_enum(name.constData());
                if (compound.tag == GUMBO_TAG_UNKNOWN)
                    compound.unknownTag = name;
            }
            while (i < part.size()) {
                const QChar marker = part.at(i++);
                const qsizetype start = i;
                while (i < part.size() && isIdentifierChar(part.at(i)))
                    ++i;
                if ((marker != u'.' && marker != u'#') || i == start)
                    return refuse(QStringLiteral("only types, classes, ids and descendants are understood"));
                if (marker == u'.')
                    compound.classes.append(part.mid(start, i - start).toUtf8());
                else
                    compound.id = part.mid(start, i - start);
            }
            complex.append(compound);
        }
        if (complex.isEmpty())
            return refuse(QStringLiteral("it is empty"));
        out.m_alternatives.append(complex);
    }
    return out;
}

QString CssSelector::attribute(const GumboNode *element, const char *name) {
    if (!element || !isElement(element))
        return {};
    const GumboAttribute *attribute = gumbo_get_attribute(&element->v.element.attributes, name);
    return attribute ? QString::fromUtf8(attribute->value) : QString();
}

bool CssSelector::matchesCompound(const GumboNode *element, const Compound &compound) {
    const GumboElement &e = element->v.element;
    if (compound.tag >= 0) {
        if (int(e.tag) != compound.tag)
            return false;
        if (e.tag == GUMBO_TAG_UNKNOWN) {
            GumboStringPiece original = e.original_tag;
            gumbo_tag_from_original_text(&original);
            if (QByteArray(original.data, qsizetype(original.length)).toLower() != compound.unknownTag)
                return false;
        }
    }
    if (!compound.id.isEmpty() && attribute(element, "id") != compound.id)
        return false;
    if (!compound.classes.isEmpty()) {
        const GumboAttribute *classes = gumbo_get_attribute(&e.attributes, "class");
        if (!classes)
            return false;
        const QByteArrayView list(classes->value);
        for (const QByteArray &wanted : compound.classes) {
            if (!hasToken(list, wanted))
                return false;
        }
    }
    return true;
}

bool CssSelector::matches(const GumboNode *element, const Complex &complex) {
    qsizetype index = complex.size() - 1;
    if (!matchesCompound(element, complex.at(index)))
        return false;
    // With descendant combinators only, taking the nearest matching ancestor for each step is enough.
    for (const GumboNode *node = element->parent; node && index > 0; node = node->parent) {
        if (isElement(node) && matchesCompound(node, complex.at(index - 1)))
            --index;
    }
    return index == 0;
}

QList<const GumboNode *> CssSelector::select(const HtmlDocument &document) const {
    QList<const GumboNode *> found;
    // Pre-order, iteratively, down to kMaxDepth: the ancestors a match looks at are never more.
    QList<std::pair<const GumboNode *, int>> stack; // a node and its depth (the root's is 1)
    if (const GumboNode *root = document.root())
        stack.append({root, 1});
    while (!stack.isEmpty()) {
        const auto [node, depth] = stack.takeLast();
        if (!isElement(node))
            continue;
        for (const Complex &complex : m_alternatives) {
            if (matches(node, complex)) {
                found.append(node);
                break;
            }
        }
        if (depth >= kMaxDepth)
            continue;
        const GumboVector &children = node->v.element.children;
        for (unsigned i = children.length; i > 0; --i)
            stack.append({static_cast<const GumboNode *>(children.data[i - 1]), depth + 1});
    }
    return found;
}

} // namespace tavio
