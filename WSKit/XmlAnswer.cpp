#include "WSKit/XmlAnswer.h"

#include <QXmlStreamReader>

namespace WSKit {

namespace {

// Deepest element nesting read, the root counted as 1. Answers nest two or three deep; the bound
// keeps a crafted answer from costing memory or time without end.
constexpr int kMaxDepth = 64;

// The text of the element just started (at `depth`) and of everything nested in it, up to its end
// element. Read in a loop, not by recursion, so that no nesting can exhaust the stack; nullopt when
// the nesting goes deeper than kMaxDepth or the document breaks off.
std::optional<QString> readNestedText(QXmlStreamReader &reader, int depth) {
    QString text;
    int open = 1;
    while (open > 0) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (depth + open > kMaxDepth)
                return std::nullopt;
            ++open;
            break;
        case QXmlStreamReader::EndElement:
            --open;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            text += reader.text();
            break;
        case QXmlStreamReader::Invalid:
        case QXmlStreamReader::EndDocument:
            return std::nullopt;
        default:
            break;
        }
    }
    return text;
}

} // namespace

std::optional<XmlAnswer> XmlAnswer::parse(const QString &text) {
    QXmlStreamReader reader(text);
    XmlAnswer answer;
    bool seenRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return std::nullopt;
        case QXmlStreamReader::StartElement:
            // The reader itself refuses a second root element, so this is the root.
            seenRoot = true;
            answer.m_rootName = reader.name().toString();
            while (reader.readNextStartElement()) {
                const QString name = reader.name().toString();
                const std::optional<QString> value = readNestedText(reader, 2);
                if (!value)
                    return std::nullopt;
                if (!answer.m_values.contains(name))
                    answer.m_values.insert(name, *value);
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError() || !seenRoot)
        return std::nullopt;
    return answer;
}

std::optional<QString> XmlAnswer::value(const QString &name) const {
    const auto it = m_values.constFind(name);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

} // namespace WSKit
