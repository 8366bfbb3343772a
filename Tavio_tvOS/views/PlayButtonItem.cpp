/*
 * Builds the Play button's label and subtitle from an item and its watch record, and keeps a QML
 * model in step with both. playButtonContent picks the texts from the item's kind, whether a
 * record exists and whether it is watched. PlayButtonModel stores the item as a QVariant and
 * listens to the record's changed signal. It recomputes the content whenever the item or the
 * record changes, and emits contentChanged only when the result differs.
 */
#include "Tavio_tvOS/views/PlayButtonItem.h"

#include "Tavio_tvOS/core/Formatting.h"

namespace tavio {

PlayButtonItem PlayButtonItem::show(std::shared_ptr<WatchedShowData> record) {
    PlayButtonItem item;
    item.m_kind = Show;
    item.m_record = std::move(record);
    return item;
}

PlayButtonItem PlayButtonItem::episode(int episodeNumber, int seasonNumber,
                                       std::shared_ptr<WatchedEpisodeData> record) {
    PlayButtonItem item;
    item.m_kind = Episode;
    item.m_episode = episodeNumber;
    item.m_season = seasonNumber;
    item.m_record = std::move(record);
    return item;
}

double PlayButtonItem::recordTime() const {
    if (!m_record)
        return 0;
    // The downcast follows the kind the record reports; a record of any other kind gives 0.
    if (m_record->kind() == WatchedEntity::Kind::Show)
        return static_cast<const WatchedShowData &>(*m_record).time();
    if (m_record->kind() == WatchedEntity::Kind::Episode)
        return static_cast<const WatchedEpisodeData &>(*m_record).time();
    return 0;
}

PlayButtonContent playButtonContent(const std::optional<PlayButtonItem> &item) {
    if (!item)
        return {QStringLiteral("Disabled"), std::nullopt, false};
    const auto &record = item->record();
    // The record's time is in milliseconds.
    const auto resumeTime = [&item] { return formatedString(item->recordTime() / 1000.0).value_or(QString()); };
    if (item->kind() == PlayButtonItem::Show) {
        if (!record)
            return {QStringLiteral("Play"), std::nullopt, true};
        if (record->isWatched())
            return {QStringLiteral("Start again"), std::nullopt, true};
        return {QStringLiteral("Continue"), resumeTime(), true};
    }
    // For example, season 2, episode 5 gives "Season: 2, Episode: 5".
    const QString episodeLine = QStringLiteral("Season: %1, Episode: %2")
                                    .arg(QString::number(item->seasonNumber()), QString::number(item->episodeNumber()));
    if (!record) {
        // With no record, episode 1 of season 1 means starting the series; any other episode is
        // the next one to play.
        const bool first = item->episodeNumber() == 1 && item->seasonNumber() == 1;
        return {first ? QStringLiteral("Start watching") : QStringLiteral("Play next"), episodeLine, true};
    }
    if (record->isWatched())
        return {QStringLiteral("Play again"), episodeLine, true};
    return {QStringLiteral("Continue"), episodeLine + QLatin1Char('\n') + resumeTime(), true};
}

void PlayButtonModel::setItem(const QVariant &item) {
    m_item = item;
    // Cuts the old record's connection first, so its later changes no longer refresh this button.
    if (m_watching)
        m_watching->disconnect(this);
    m_watching = nullptr;
    // Any other variant, such as undefined or null, leaves nothing watched and yields the disabled
    // content.
    if (item.metaType() == QMetaType::fromType<PlayButtonItem>()) {
        const PlayButtonItem value = item.value<PlayButtonItem>();
        if (const auto &record = value.record()) {
            m_watching = record.get();
            connect(record.get(), &WatchedEntity::changed, this, &PlayButtonModel::refresh);
        }
    }
    Q_EMIT itemChanged();
    refresh();
}

void PlayButtonModel::refresh() {
    std::optional<PlayButtonItem> item;
    if (m_item.metaType() == QMetaType::fromType<PlayButtonItem>())
        item = m_item.value<PlayButtonItem>();
    const PlayButtonContent content = playButtonContent(item);
    // Equal content emits nothing, so record changes that leave the texts the same cause no QML
    // update.
    if (content == m_content)
        return;
    m_content = content;
    Q_EMIT contentChanged();
}

} // namespace tavio
