/*
 * Lists the selected season's episodes for QML, reading rows straight from the sections view
 * model. Each episode's watch record is found by id in a live query of that season's record, and
 * the query is rebuilt whenever the selected season changes. The query's recordsChanged, any
 * history change and a season change each re-announce only the record roles, while a new episode
 * list resets the whole model. Row actions forward to the sections (select) or to the history
 * (mark watched, delete).
 */
#include "Tavio_tvOS/detail/EpisodesSectionModel.h"

#include "Tavio_tvOS/core/Localization.h"
#include "Tavio_tvOS/detail/TVShowSectionsViewModel.h"
#include "Tavio_tvOS/watch_history/WatchedEpisodeData.h"
#include "Tavio_tvOS/watch_history/WatchedSeasonData.h"

namespace tavio {

EpisodesSectionModel::EpisodesSectionModel(TVShowSectionsViewModel *sections, WatchedDataService *history,
                                           InterfaceConfiguration *configuration, QObject *parent)
    : QAbstractListModel(parent), m_sections(sections), m_history(history), m_configuration(configuration) {
    // The first query is made before any signal is connected, so rows can read records from the
    // start.
    rebuildSeasonsResult();
    // A new episode list can change the row count, so only a full reset is used; count() then
    // reads the new list.
    connect(sections, &TVShowSectionsViewModel::episodesChanged, this, [this] {
        beginResetModel();
        endResetModel();
        Q_EMIT countChanged();
    });
    // The old season's query is replaced first, so the record roles re-read from the new season's
    // record.
    connect(sections, &TVShowSectionsViewModel::selectedSeasonChanged, this, [this] {
        rebuildSeasonsResult();
        refreshRecords();
        Q_EMIT seasonChanged();
    });
    // A save may add or remove an episode record of the season without changing the season itself.
    connect(history, &WatchedDataService::changed, this, &EpisodesSectionModel::refreshRecords);
    // Without a configuration the artwork URLs stay empty, so there is nothing to refresh.
    if (configuration)
        connect(configuration, &InterfaceConfiguration::preferedImageQualityChanged, this, [this] {
            if (count() > 0)
                Q_EMIT dataChanged(index(0), index(count() - 1), {FanartUrlRole, PosterUrlRole});
        });
}

EpisodesSectionModel::~EpisodesSectionModel() = default;

void EpisodesSectionModel::rebuildSeasonsResult() {
    // Dropping the old query first means that missing inputs leave no query at all, and recordAt
    // then answers none.
    m_seasonsResult.reset();
    if (!m_sections || !m_sections->selectedSeason() || !m_history)
        return;
    m_seasonsResult = std::make_unique<WatchedQuery>(
        &m_history->container(), WatchedSeasonData::fetchRequestForId(m_sections->selectedSeason()->id()));
    connect(m_seasonsResult.get(), &WatchedQuery::recordsChanged, this, &EpisodesSectionModel::refreshRecords);
}

void EpisodesSectionModel::refreshRecords() {
    // With no rows, index(count() - 1) would be invalid, so nothing is emitted.
    if (count() > 0)
        Q_EMIT dataChanged(index(0), index(count() - 1), {RecordRole, HasRecordRole, CanMarkWatchedRole});
}

int EpisodesSectionModel::count() const {
    return m_sections ? int(m_sections->episodes().size()) : 0;
}

QString EpisodesSectionModel::episodeWord() const {
    return localized(Resource::Text::episode);
}

QString EpisodesSectionModel::seasonTitle() const {
    return m_sections && m_sections->selectedSeason() ? m_sections->selectedSeason()->title() : QString();
}

// Matches the row's episode id against the episodes of the first fetched season record. For
// example, a row whose episode id is "e3" gets the record with id "e3", or none if there is no
// such record.
std::shared_ptr<WatchedEpisodeData> EpisodesSectionModel::recordAt(int row) const {
    if (!m_seasonsResult || row < 0 || row >= count())
        return nullptr;
    const auto season = m_seasonsResult->first<WatchedSeasonData>();
    if (!season)
        return nullptr;
    const QString id = m_sections->episodes().at(row).id();
    for (const auto &record : season->episodes()) {
        if (record->id() == id)
            return record;
    }
    return nullptr;
}

void EpisodesSectionModel::select(int row) {
    if (m_sections && row >= 0 && row < count())
        m_sections->selectEpisode(EpisodeWithWatchData{m_sections->episodes().at(row), recordAt(row)});
}

void EpisodesSectionModel::markWatched(int row) {
    // The selected season is also required, because the history writes the episode under it.
    if (!m_sections || !m_history || !m_sections->selectedSeason() || row < 0 || row >= count())
        return;
    m_history->upsert(m_sections->episodes().at(row), *m_sections->selectedSeason(), 1.0f, 0.0);
}

void EpisodesSectionModel::removeWatchHistory(int row) {
    if (!m_history)
        return;
    // Nothing happens for a row without a record.
    if (const auto record = recordAt(row))
        m_history->deleteEpisode(record);
}

int EpisodesSectionModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant EpisodesSectionModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    // Past the guard the row exists, which implies m_sections is set, since count() is 0
    // otherwise.
    const MirelKit::VxEpisode &episode = m_sections->episodes().at(index.row());
    // Sizes an optional image at the preferred quality. A missing image, a missing configuration
    // or an unsized URL gives an empty URL.
    const auto sized = [this](const std::optional<MirelKit::VxSizableImageURL> &image) {
        if (!image || !m_configuration)
            return QUrl();
        return image->getURL(m_configuration->preferedImageQuality()).value_or(QUrl());
    };
    switch (role) {
    case TitleRole:
        return episode.title();
    case NumberLabelRole:
        return episodeWord() + QLatin1Char(' ') + QString::number(episode.number());
    case PlotRole:
        return episode.desc().value_or(QString());
    case DateTextRole:
        return episode.premiered() ? episode.premiered()->toLocalTime().toString(QStringLiteral("yyyy-MM-dd"))
                                   : QString();
    case FanartUrlRole:
        return sized(episode.fanart());
    case PosterUrlRole:
        return sized(episode.poster());
    case RecordRole:
        // Only the raw pointer reaches QML; it is null when the episode has no record.
        return QVariant::fromValue(static_cast<QObject *>(recordAt(index.row()).get()));
    case HasRecordRole:
        return recordAt(index.row()) != nullptr;
    case CanMarkWatchedRole: {
        const auto record = recordAt(index.row());
        // True when there is no record at all, so an unseen episode can always be marked.
        return !record || !record->isWatched();
    }
    }
    return {};
}

QHash<int, QByteArray> EpisodesSectionModel::roleNames() const {
    return {{TitleRole, "title"},       {NumberLabelRole, "numberLabel"}, {PlotRole, "plot"},
            {DateTextRole, "dateText"}, {FanartUrlRole, "fanartUrl"},     {PosterUrlRole, "posterUrl"},
            {RecordRole, "record"},     {HasRecordRole, "hasRecord"},     {CanMarkWatchedRole, "canMarkWatched"}};
}

} // namespace tavio
