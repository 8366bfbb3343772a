#pragma once

#include "MirelKit/RawEnum.h"
#include "Tavio_tvOS/core/Resource.h"

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tavio {

// The stored form of the tab-bar preference ("tabBarVariant").
enum class TabBarVariant { native, custom };
// The subtitle colours the subtitle settings offer, as 0x00RRGGBB.
enum class SubtitleColor { white, yellow, black, red };
// The interface styles a screen can be drawn in; unspecified when none was asked for.
enum class InterfaceStyle { unspecified, light, dark };

} // namespace tavio

namespace MirelKit {
template <> struct RawTexts<tavio::TabBarVariant> {
    static constexpr QLatin1StringView name{"TabBarVariant"};
    static constexpr std::array values{QLatin1StringView("native"), QLatin1StringView("custom")};
};
template <> struct RawTexts<tavio::SubtitleColor> {
    static constexpr QLatin1StringView name{"SubtitleColor"};
    static constexpr std::array values{QLatin1StringView("0x00FFFFFF"), QLatin1StringView("0x00FFFF00"),
                                       QLatin1StringView("0x00000000"), QLatin1StringView("0x00FF0000")};
};
} // namespace MirelKit

namespace tavio {

// The shared layout constants, in logical pixels of the 1920×1080 scene.
class ThemeSizes : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int leadingPadding MEMBER m_leadingPadding CONSTANT)
    Q_PROPERTY(int landscapeCornerRadius MEMBER m_landscapeCornerRadius CONSTANT)
    Q_PROPERTY(int posterCornerRadius MEMBER m_posterCornerRadius CONSTANT)
    Q_PROPERTY(int screenWidth READ screenWidth CONSTANT)
    Q_PROPERTY(int landscapeCardWidth MEMBER m_landscapeCardWidth CONSTANT)
    Q_PROPERTY(int landscapeCardHeight MEMBER m_landscapeCardHeight CONSTANT)
    Q_PROPERTY(int seasonSpacing MEMBER m_seasonSpacing CONSTANT)
    Q_PROPERTY(int safeMarginHorizontal MEMBER m_safeMarginHorizontal CONSTANT)
    Q_PROPERTY(int safeMarginVertical MEMBER m_safeMarginVertical CONSTANT)
    Q_PROPERTY(int rowInset MEMBER m_rowInset CONSTANT)

public:
    static constexpr int leadingPadding = 20;
    static constexpr int landscapeCornerRadius = 12;
    static constexpr int posterCornerRadius = 4;
    static constexpr int landscapeCardWidth = 409;
    static constexpr int landscapeCardHeight = 230;
    static constexpr int seasonSpacing = 30;
    // Focusable content keeps this far from the scene's edges, which a TV with overscan cuts.
    static constexpr int safeMarginHorizontal = 80;
    static constexpr int safeMarginVertical = 60;
    // Where a row's first card starts: the safe margin and room for a focused card's lift and outline.
    static constexpr int rowInset = 110;
    // The width of the scene every screen is laid out in; the window scales it to the display.
    static int screenWidth();

    using QObject::QObject;

private:
    int m_leadingPadding = leadingPadding;
    int m_landscapeCornerRadius = landscapeCornerRadius;
    int m_posterCornerRadius = posterCornerRadius;
    int m_landscapeCardWidth = landscapeCardWidth;
    int m_landscapeCardHeight = landscapeCardHeight;
    int m_seasonSpacing = seasonSpacing;
    int m_safeMarginHorizontal = safeMarginHorizontal;
    int m_safeMarginVertical = safeMarginVertical;
    int m_rowInset = rowInset;
};

// The look shared by every screen. QML: the singleton `Theme` of module Tavio:
//   Theme.sizes.landscapeCornerRadius, Theme.defaultGreen, Theme.image("launchImage"),
//   Theme.darkTextColor, Theme.tabBarVariants, Theme.subtitleColors, Theme.subtitleColor("0x00FFFF00").
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(tavio::ThemeSizes *sizes READ sizes CONSTANT)
    Q_PROPERTY(QColor defaultGreen READ defaultGreen CONSTANT)
    Q_PROPERTY(QColor darkTextColor READ darkTextColor CONSTANT)
    Q_PROPERTY(QColor lightTextColor READ lightTextColor CONSTANT)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QStringList tabBarVariants READ tabBarVariants CONSTANT)
    Q_PROPERTY(QStringList subtitleColors READ subtitleColors CONSTANT)

public:
    using Sizes = ThemeSizes;

    explicit Theme(QObject *parent = nullptr);

    ThemeSizes *sizes() { return &m_sizes; }

    // The accent colour (Resource::Color::defaultGreen).
    static QColor defaultGreen() { return color(Resource::Color::defaultGreen); }
    static QColor color(Resource::Color color);
    // The bundled picture of an image asset, as a URL an Image can load.
    static QUrl image(Resource::Image image);

    // Secondary text on the dark style (white level 0.5) and on the light one (black at 0.6).
    static QColor darkTextColor() { return QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f); }
    static QColor lightTextColor() { return QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.6f); }
    // The secondary text colour of a style: the dark one's for dark, the light one's for any other.
    static QColor textColor(InterfaceStyle style) {
        return style == InterfaceStyle::dark ? darkTextColor() : lightTextColor();
    }
    // The window's background in the dark style.
    static QColor background() { return QColor(0x10, 0x10, 0x14); }

    static QStringList tabBarVariants();
    static QStringList subtitleColors();
    static QColor subtitleColorValue(SubtitleColor color);

    // QML: asset by its name ("launchImage"); an empty URL for a name that is not an asset.
    Q_INVOKABLE QUrl image(const QString &name) const;
    Q_INVOKABLE QColor color(const QString &name) const;
    // QML: the colour of a subtitle-colour raw text; transparent for another text.
    Q_INVOKABLE QColor subtitleColor(const QString &raw) const;

private:
    ThemeSizes m_sizes;
};

} // namespace tavio
