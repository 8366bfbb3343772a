#pragma once

#include <QFont>
#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavio {

// A piece of text named one of three ways: the text itself, a localisation key, or a key of the
// app's text catalogue (Resource.Text, by its raw value). Equal when the same kind with the same
// payload; the hash takes the payload alone, so a verbatim text and a key of the same text hash
// alike yet differ.
class TextViewContent {
    Q_GADGET
    QML_VALUE_TYPE(textViewContent)
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(QString payload READ payload CONSTANT)
    Q_PROPERTY(QString shownText READ shownText CONSTANT)

public:
    enum Kind { Verbatim, Key, Resource };
    Q_ENUM(Kind)

    TextViewContent() = default;
    static TextViewContent verbatim(QString text) { return {Verbatim, std::move(text)}; }
    static TextViewContent key(QString key) { return {Key, std::move(key)}; }
    // `rawKey` is a Resource.Text raw value ("button_play").
    static TextViewContent resource(QString rawKey) { return {Resource, std::move(rawKey)}; }

    Kind kind() const { return m_kind; }
    QString payload() const { return m_payload; }
    // Verbatim as given; a key through the string table; a resource key with the catalogue's prefix.
    QString shownText() const;

    bool operator==(const TextViewContent &other) const {
        return m_kind == other.m_kind && m_payload == other.m_payload;
    }

private:
    TextViewContent(Kind kind, QString payload) : m_kind(kind), m_payload(std::move(payload)) {}
    Kind m_kind = Verbatim;
    QString m_payload;
};

inline size_t qHash(const TextViewContent &content, size_t seed = 0) {
    return qHash(content.payload(), seed);
}

// The closed list of text styles and what each applies: a font, and for the row-title style a
// weight and a colour as well. QML: the singleton `TextViewStyle` (its enum, `defaultStyle`) and
// the factories of textViewContent: TextViewStyle.verbatim("..."), .key("..."), .resource("...").
class TextViewStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Style defaultStyle READ defaultStyle WRITE setDefaultStyle NOTIFY defaultStyleChanged)

public:
    enum Style {
        Inherit,
        LargeTitle,
        Body,
        Headline,
        Subheadline,
        Caption,
        Callout,
        Footnote,
        MoviesStackSectionTitle
    };
    Q_ENUM(Style)

    using QObject::QObject;

    // Shared by every TextView; body until changed.
    static Style defaultStyle();
    static void setDefaultStyle(Style style);

    // The pixel size of a style's font in the 1920 × 1080 scene; 0 for inherit (left as it is).
    Q_INVOKABLE static int pixelSize(Style style);
    // The weight the style sets (QFont::Weight); -1 when it sets none.
    Q_INVOKABLE static int weight(Style style);
    // Whether the style sets the colour (white) as well.
    Q_INVOKABLE static bool setsColor(Style style) { return style == MoviesStackSectionTitle; }

    Q_INVOKABLE static tavio::TextViewContent verbatim(const QString &text) { return TextViewContent::verbatim(text); }
    Q_INVOKABLE static tavio::TextViewContent key(const QString &key) { return TextViewContent::key(key); }
    Q_INVOKABLE static tavio::TextViewContent resource(const QString &rawKey) {
        return TextViewContent::resource(rawKey);
    }

Q_SIGNALS:
    void defaultStyleChanged();
};

} // namespace tavio

Q_DECLARE_METATYPE(tavio::TextViewContent)
