/*
 * Implements the interface preferences object. Each typed setter changes its field, notifies, then
 * writes through to the store. The text setters that QML calls parse the raw value and hand it to
 * the matching typed setter, so writes from QML take the same path. A text that parses to no value
 * changes nothing and only logs a warning.
 */
#include "Tavio_tvOS/core/InterfaceConfiguration.h"

#include "Tavio_tvOS/core/CoreLog.h"
#include "Tavio_tvOS/settings/SettingStore.h"

namespace tavio {

namespace {
// Uses the enum's raw-value table. The warning names both the refused text and the enum, and set
// is never called in that case.
template <MirelKit::RawEnum E, class Setter> void setFromText(const QString &raw, Setter set) {
    if (const auto value = MirelKit::fromRawValue<E>(raw))
        set(*value);
    else
        qCWarning(lcCore).noquote() << "Refused the preference value" << raw << "for" << MirelKit::RawTexts<E>::name;
}
} // namespace

InterfaceConfiguration::InterfaceConfiguration(SettingStore &store, QObject *parent)
    : QObject(parent), m_store(store), m_layout(store.layout()), m_preferedImageQuality(store.imageQuality()),
      m_showDetailFanartQuality(MirelKit::VxImageSize::big), m_tabBarVariant(store.tabBarVariant()) {
    // The fanart field first takes a placeholder and is only read from the store here, after the
    // other three; this fixes the read order the header states.
    m_showDetailFanartQuality = store.fanartQuality();
}

void InterfaceConfiguration::setLayout(ShowListLayout value) {
    // The field changes before the signal so that observers reading the property during the signal
    // see the new value. The store write comes last.
    m_layout = value;
    Q_EMIT layoutChanged();
    m_store.setLayout(m_layout);
}

void InterfaceConfiguration::setPreferedImageQuality(MirelKit::VxImageSize value) {
    m_preferedImageQuality = value;
    Q_EMIT preferedImageQualityChanged();
    m_store.setImageQuality(m_preferedImageQuality);
}

void InterfaceConfiguration::setShowDetailFanartQuality(MirelKit::VxImageSize value) {
    m_showDetailFanartQuality = value;
    Q_EMIT showDetailFanartQualityChanged();
    m_store.setFanartQuality(m_showDetailFanartQuality);
}

void InterfaceConfiguration::setTabBarVariant(TabBarVariant value) {
    m_tabBarVariant = value;
    Q_EMIT tabBarVariantChanged();
    m_store.setTabBarVariant(m_tabBarVariant);
}

QString InterfaceConfiguration::layoutText() const {
    return MirelKit::rawValue(m_layout);
}
void InterfaceConfiguration::setLayoutText(const QString &raw) {
    setFromText<ShowListLayout>(raw, [this](ShowListLayout v) { setLayout(v); });
}
QString InterfaceConfiguration::preferedImageQualityText() const {
    return MirelKit::rawValue(m_preferedImageQuality);
}
void InterfaceConfiguration::setPreferedImageQualityText(const QString &raw) {
    setFromText<MirelKit::VxImageSize>(raw, [this](MirelKit::VxImageSize v) { setPreferedImageQuality(v); });
}
QString InterfaceConfiguration::showDetailFanartQualityText() const {
    return MirelKit::rawValue(m_showDetailFanartQuality);
}
void InterfaceConfiguration::setShowDetailFanartQualityText(const QString &raw) {
    setFromText<MirelKit::VxImageSize>(raw, [this](MirelKit::VxImageSize v) { setShowDetailFanartQuality(v); });
}
QString InterfaceConfiguration::tabBarVariantText() const {
    return MirelKit::rawValue(m_tabBarVariant);
}
void InterfaceConfiguration::setTabBarVariantText(const QString &raw) {
    setFromText<TabBarVariant>(raw, [this](TabBarVariant v) { setTabBarVariant(v); });
}

} // namespace tavio
