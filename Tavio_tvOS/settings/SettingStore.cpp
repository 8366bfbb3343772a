/*
 * Keeps the interface and subtitle preferences in user defaults as raw enum texts. Every getter
 * goes through read, which falls back to a default when the key is absent or its text names no
 * case. Every setter goes through write. The key constants here are also the list that removeAll
 * walks, so a new preference needs its key in both places.
 */
#include "Tavio_tvOS/settings/SettingStore.h"

#include "platform/UserDefaults.h"

using namespace Qt::StringLiterals;

namespace tavio {

namespace {
const QString kLayout = u"layout"_s;
const QString kImageQuality = u"imageQuality"_s;
const QString kFanartQuality = u"fanartQuality"_s;
const QString kTabBarVariant = u"tabBarVariant"_s;
const QString kSubtitleFontSize = u"subtitleFontSize"_s;
const QString kSubtitleFontColor = u"subtitleFontColor"_s;
} // namespace

SettingStore::SettingStore() : SettingStore(platform::UserDefaults::standard()) {}

SettingStore::SettingStore(platform::UserDefaults &defaults) : m_defaults(defaults) {}

// Example: "poster" stored under "layout" reads as poster, while a missing key or a text such as
// "bogus" reads as fanart.
template <MirelKit::RawEnum E> E SettingStore::read(const QString &key, E fallback) const {
    const std::optional<QString> text = m_defaults.string(key);
    if (!text)
        return fallback;
    return MirelKit::fromRawValue<E>(*text).value_or(fallback);
}

// Stores the case's raw text rather than a number, which is what read parses back.
template <MirelKit::RawEnum E> void SettingStore::write(const QString &key, E value) {
    m_defaults.setValue(key, QString(MirelKit::rawValue(value)));
}

ShowListLayout SettingStore::layout() const {
    return read(kLayout, ShowListLayout::fanart);
}
void SettingStore::setLayout(ShowListLayout value) {
    write(kLayout, value);
}
MirelKit::VxImageSize SettingStore::imageQuality() const {
    return read(kImageQuality, MirelKit::VxImageSize::medium);
}
void SettingStore::setImageQuality(MirelKit::VxImageSize value) {
    write(kImageQuality, value);
}
MirelKit::VxImageSize SettingStore::fanartQuality() const {
    return read(kFanartQuality, MirelKit::VxImageSize::big);
}
void SettingStore::setFanartQuality(MirelKit::VxImageSize value) {
    write(kFanartQuality, value);
}
TabBarVariant SettingStore::tabBarVariant() const {
    return read(kTabBarVariant, TabBarVariant::native);
}
void SettingStore::setTabBarVariant(TabBarVariant value) {
    write(kTabBarVariant, value);
}

SubtitleFontSize SettingStore::subtitleFontSize() const {
    return read(kSubtitleFontSize, SubtitleFontSize::normal);
}
void SettingStore::setSubtitleFontSize(SubtitleFontSize value) {
    write(kSubtitleFontSize, value);
}
SubtitleColor SettingStore::subtitleFontColor() const {
    return read(kSubtitleFontColor, SubtitleColor::white);
}
void SettingStore::setSubtitleFontColor(SubtitleColor value) {
    write(kSubtitleFontColor, value);
}

// Removes only these six keys; other entries in the same defaults, such as NetworkSpeed, stay.
void SettingStore::removeAll() {
    for (const QString &key :
         {kLayout, kImageQuality, kFanartQuality, kTabBarVariant, kSubtitleFontSize, kSubtitleFontColor})
        m_defaults.remove(key);
}

} // namespace tavio
