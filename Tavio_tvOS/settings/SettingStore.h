#pragma once

#include "MirelKit/RawEnum.h"
#include "MirelKit/VxSizableImageURL.h"
#include "Tavio_tvOS/browse/ShowListLayout.h"
#include "Tavio_tvOS/core/Theme.h"

#include <QString>

namespace platform {
class UserDefaults;
}

namespace tavio {
// The subtitle font sizes the subtitle settings offer.
enum class SubtitleFontSize { small, normal, large };
} // namespace tavio

namespace MirelKit {
template <> struct RawTexts<tavio::SubtitleFontSize> {
    static constexpr QLatin1StringView name{"SubtitleFontSize"};
    static constexpr std::array values{QLatin1StringView("small"), QLatin1StringView("normal"),
                                       QLatin1StringView("large")};
};
} // namespace MirelKit

namespace tavio {

// The four preferences as read-write properties. Nothing adopts it: the app uses SettingStore itself.
class SettingStoring {
public:
    virtual ~SettingStoring() = default;
    virtual ShowListLayout layout() const = 0;
    virtual void setLayout(ShowListLayout value) = 0;
    virtual MirelKit::VxImageSize imageQuality() const = 0;
    virtual void setImageQuality(MirelKit::VxImageSize value) = 0;
    virtual MirelKit::VxImageSize fanartQuality() const = 0;
    virtual void setFanartQuality(MirelKit::VxImageSize value) = 0;
    virtual TabBarVariant tabBarVariant() const = 0;
    virtual void setTabBarVariant(TabBarVariant value) = 0;
};

// The four interface preferences in the standard user defaults, each stored as the raw text of its
// value under its key. A key that holds nothing, or a text that is no raw value, reads as the
// default; construction and reads write nothing; a write stores at once.
//   layout         "layout"         fanart | poster         default fanart
//   imageQuality   "imageQuality"   small | medium | big    default medium
//   fanartQuality  "fanartQuality"  small | medium | big    default big
//   tabBarVariant  "tabBarVariant"  native | custom         default native
// and the two subtitle choices, kept the same way:
//   subtitleFontSize   "subtitleFontSize"   small | normal | large       default normal
//   subtitleFontColor  "subtitleFontColor"  a SubtitleColor raw text     default white
class SettingStore {
public:
    SettingStore();
    // Over other defaults (tests).
    explicit SettingStore(platform::UserDefaults &defaults);

    ShowListLayout layout() const;
    void setLayout(ShowListLayout value);
    MirelKit::VxImageSize imageQuality() const;
    void setImageQuality(MirelKit::VxImageSize value);
    MirelKit::VxImageSize fanartQuality() const;
    void setFanartQuality(MirelKit::VxImageSize value);
    TabBarVariant tabBarVariant() const;
    void setTabBarVariant(TabBarVariant value);
    SubtitleFontSize subtitleFontSize() const;
    void setSubtitleFontSize(SubtitleFontSize value);
    SubtitleColor subtitleFontColor() const;
    void setSubtitleFontColor(SubtitleColor value);

    // Removes every entry: every preference reads its default again.
    void removeAll();

private:
    template <MirelKit::RawEnum E> E read(const QString &key, E fallback) const;
    template <MirelKit::RawEnum E> void write(const QString &key, E value);

    platform::UserDefaults &m_defaults;
};

} // namespace tavio
