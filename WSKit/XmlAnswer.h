#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace WSKit {

// A Webshare answer read as its root element's name and the text of each child element of the
// root, by name. Documents with a DTD are refused, so no entity of the answer is ever expanded, and
// so are documents nested deeper than 64 elements.
class XmlAnswer {
public:
    // nullopt for anything that is not one well-formed XML document without a DTD, at most 64
    // elements deep.
    static std::optional<XmlAnswer> parse(const QString &text);

    QString rootName() const { return m_rootName; }
    // The text of the root's first child element with that name (with the text of any elements
    // nested in it); nullopt when the root has no such child.
    std::optional<QString> value(const QString &name) const;

private:
    QString m_rootName;
    QHash<QString, QString> m_values;
};

// Fills an answer model: every field absent, `nodeName` from the root's name, then the model's
// own `mapping()` reads its fields by name. nullopt when the text is not an XML document.
template <class Model> std::optional<Model> mapXml(const QString &text) {
    const std::optional<XmlAnswer> answer = XmlAnswer::parse(text);
    if (!answer)
        return std::nullopt;
    Model model;
    model.nodeName = answer->rootName();
    model.mapping(*answer);
    return model;
}

} // namespace WSKit
