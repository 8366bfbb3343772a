/*
 * Links the subtitle screen's text properties to the shared SettingStore. The getters read the
 * store on every call, so they always show what is stored. The setters parse the raw text and
 * write only a real change.
 */
#include "Tavio_tvOS/settings/SubtitlesSettingScreenViewModel.h"

#include "Tavio_tvOS/settings/SettingStore.h"

namespace tavio {

SubtitlesSettingScreenViewModel::SubtitlesSettingScreenViewModel(std::shared_ptr<SettingStore> store, QObject *parent)
    : QObject(parent), m_store(std::move(store)) {}

QString SubtitlesSettingScreenViewModel::fontSize() const {
    return QString(MirelKit::rawValue(m_store->subtitleFontSize()));
}

// An unknown text, or the value already stored, writes and emits nothing. For example, "huge", or
// "normal" when normal is stored.
void SubtitlesSettingScreenViewModel::setFontSize(const QString &raw) {
    const std::optional<SubtitleFontSize> value = MirelKit::fromRawValue<SubtitleFontSize>(raw);
    if (!value || *value == m_store->subtitleFontSize())
        return;
    m_store->setSubtitleFontSize(*value);
    Q_EMIT fontSizeChanged();
}

QString SubtitlesSettingScreenViewModel::fontColor() const {
    return QString(MirelKit::rawValue(m_store->subtitleFontColor()));
}

void SubtitlesSettingScreenViewModel::setFontColor(const QString &raw) {
    const std::optional<SubtitleColor> value = MirelKit::fromRawValue<SubtitleColor>(raw);
    if (!value || *value == m_store->subtitleFontColor())
        return;
    m_store->setSubtitleFontColor(*value);
    Q_EMIT fontColorChanged();
}

} // namespace tavio
