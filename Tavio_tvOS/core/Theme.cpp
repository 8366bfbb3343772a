/*
 * Supplies the colours, image URLs and size constants for QML. The string-taking invokables parse
 * a raw name into its enum and then use the static lookup, giving an empty or transparent value
 * for an unknown name.
 */
#include "Tavio_tvOS/core/Theme.h"

using namespace Qt::StringLiterals;

namespace tavio {

int ThemeSizes::screenWidth() {
    // The width is fixed: every screen is laid out in this scene width.
    static const int width = 1920;
    return width;
}

Theme::Theme(QObject *parent) : QObject(parent) {}

QColor Theme::color(Resource::Color color) {
    switch (color) {
    case Resource::Color::defaultGreen:
        return QColor(0x2B, 0xA8, 0x5F);
    }
    // Reached only for a value outside the listed colours; it gives an invalid QColor.
    return {};
}

QUrl Theme::image(Resource::Image image) {
    return QUrl(u"qrc:/Tavio_tvOS/images/"_s + MirelKit::rawValue(image) + u".svg"_s);
}

QStringList Theme::tabBarVariants() {
    QStringList list;
    for (TabBarVariant variant : MirelKit::allCases<TabBarVariant>())
        list.append(MirelKit::rawValue(variant));
    return list;
}

QStringList Theme::subtitleColors() {
    QStringList list;
    for (SubtitleColor color : MirelKit::allCases<SubtitleColor>())
        list.append(MirelKit::rawValue(color));
    return list;
}

QColor Theme::subtitleColorValue(SubtitleColor color) {
    // 0x00RRGGBB: the colour behind a zero byte.
    const QString raw = MirelKit::rawValue(color);
    // For example, "0x00FFFF00" drops its "0x" to give 0x00FFFF00, and setting the alpha byte
    // makes it 0xFFFFFF00, an opaque yellow. The black entry becomes 0xFF000000 rather than a
    // transparent colour.
    return QColor::fromRgb(QRgb(raw.mid(2).toUInt(nullptr, 16) | 0xFF000000u));
}

QUrl Theme::image(const QString &name) const {
    const auto asset = MirelKit::fromRawValue<Resource::Image>(name);
    return asset ? image(*asset) : QUrl();
}

QColor Theme::color(const QString &name) const {
    const auto asset = MirelKit::fromRawValue<Resource::Color>(name);
    return asset ? color(*asset) : QColor();
}

QColor Theme::subtitleColor(const QString &raw) const {
    const auto value = MirelKit::fromRawValue<SubtitleColor>(raw);
    // Transparent rather than invalid, so an unknown text draws nothing.
    return value ? subtitleColorValue(*value) : QColor(Qt::transparent);
}

} // namespace tavio
