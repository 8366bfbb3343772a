/*
 * Resolves a TextViewContent to its shown string and holds the per-style font values that
 * TextViewStyle hands to QML. The default style lives in one process-wide variable, read and
 * written through the static accessors.
 */
#include "Tavio_tvOS/views/TextViewContent.h"

#include "Tavio_tvOS/core/Localization.h"

namespace tavio {

namespace {
TextViewStyle::Style g_defaultStyle = TextViewStyle::Body;
}

QString TextViewContent::shownText() const {
    switch (m_kind) {
    case Verbatim:
        return m_payload;
    case Key:
        return localized(m_payload);
    case Resource:
        return localized(Resource::textPrefix() + m_payload);
    }
    // Reached only with a kind outside the enum, such as a cast int; the payload is then shown
    // unchanged.
    return m_payload;
}

TextViewStyle::Style TextViewStyle::defaultStyle() {
    return g_defaultStyle;
}

void TextViewStyle::setDefaultStyle(Style style) {
    g_defaultStyle = style;
}

int TextViewStyle::pixelSize(Style style) {
    // Each text style's size in the 1920×1080 scene.
    switch (style) {
    case Inherit:
        return 0;
    case LargeTitle:
        return 76;
    case Body:
        return 29;
    case Headline:
    // Shares Headline's size: pixelSize(MoviesStackSectionTitle) gives 38, and only weight() and
    // setsColor() tell the two apart.
    case MoviesStackSectionTitle:
        return 38;
    case Subheadline:
        return 29;
    case Caption:
        return 25;
    case Callout:
        return 31;
    case Footnote:
        return 23;
    }
    // A value outside the enum gets 0, the same as Inherit.
    return 0;
}

int TextViewStyle::weight(Style style) {
    return style == MoviesStackSectionTitle ? int(QFont::DemiBold) : -1;
}

} // namespace tavio
