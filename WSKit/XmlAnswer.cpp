#include "WSKit/XmlAnswer.h"

#include <QXmlStreamReader>

namespace WSKit {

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
                const QString value = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                if (!answer.m_values.contains(name))
                    answer.m_values.insert(name, value);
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
