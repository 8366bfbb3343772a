/*
 * Lists a TV show's seasons for QML from the sections view model and pairs each with its watch
 * record from a live query of every season record of the show. A new season list resets the model.
 * A new selection re-announces only the selected flag and the selection properties. Record
 * changes, whether from the query or from any history write, re-announce the record roles.
 */
#include "Tavio_tvOS/detail/SeasonsSectionModel.h"

#include "Tavio_tvOS/core/Localization.h"
#include "Tavio_tvOS/detail/TVShowSectionsViewModel.h"
#include "Tavio_tvOS/watch_history/WatchedSeasonData.h"

namespace tavio {

SeasonsSectionModel::SeasonsSectionModel(TVShowSectionsViewModel *sections, WatchedDataService *history,
                                         InterfaceConfiguration *configuration, QObject *parent)
    : QAbstractListModel(parent), m_sections(sections), m_configuration(configuration),
      m_seasonsResult(std::make_unique<WatchedQuery>(&history->container(),
                                                     WatchedSeasonData::fetchRequestForShowId(sections->tvShowID()))) {
    connect(sections, &TVShowSectionsViewModel::seasonsChanged, this, [this] {
        beginResetModel();
        endResetModel();
        Q_EMIT countChanged();
        // The selected index and text can move with a new list, so the selection properties are
        // announced too.
        Q_EMIT selectionChanged();
    });
    connect(sections, &TVShowSectionsViewModel::selectedSeasonChanged, this, [this] {
        refreshRows({IsSelectedRole});
        Q_EMIT selectionChanged();
    });
    // Records come, go and change with every write of the history.
    connect(history, &WatchedDataService::changed, this, [this] { refreshRows({RecordRole, HasRecordRole}); });
    connect(m_seasonsResult.get(), &WatchedQuery::recordsChanged, this, [this] {
        refreshRows({RecordRole, HasRecordRole});
    });
    if (configuration)
        connect(configuration, &InterfaceConfiguration::preferedImageQualityChanged, this,
                [this] { refreshRows({PosterUrlRole}); });
}

SeasonsSectionModel::~SeasonsSectionModel() = default;

int SeasonsSectionModel::count() const {
    return m_sections ? int(m_sections->seasons().size()) : 0;
}

int SeasonsSectionModel::selectedIndex() const {
    // Returns -1 when nothing is selected or when the selected season is not in the list, since
    // indexOf compares by equality.
    if (!m_sections || !m_sections->selectedSeason())
        return -1;
    return int(m_sections->seasons().indexOf(*m_sections->selectedSeason()));
}

QString SeasonsSectionModel::selectedTitle() const {
    return m_sections && m_sections->selectedSeason() ? m_sections->selectedSeason()->title() : QString();
}

QString SeasonsSectionModel::selectedDesc() const {
    return m_sections && m_sections->selectedSeason() ? m_sections->selectedSeason()->desc().value_or(QString())
                                                      : QString();
}

QString SeasonsSectionModel::sectionTitle() const {
    return localized(Resource::Text::season);
}

std::shared_ptr<WatchedSeasonData> SeasonsSectionModel::recordAt(int row) const {
    // Scans all fetched records and takes the first whose id is the row's season id; a later
    // record with the same id is never reached.
    if (!m_sections || row < 0 || row >= count())
        return nullptr;
    const QString id = m_sections->seasons().at(row).id();
    for (const auto &record : m_seasonsResult->recordsAs<WatchedSeasonData>()) {
        if (record->id() == id)
            return record;
    }
    return nullptr;
}

void SeasonsSectionModel::select(int row) {
    // Out-of-range rows are ignored; the selection itself is kept by the sections.
    if (m_sections && row >= 0 && row < count())
        m_sections->setSelectedSeason(m_sections->seasons().at(row));
}

void SeasonsSectionModel::refreshRows(const QList<int> &roles) {
    // Emitting over index(0) to index(-1) on an empty model would be invalid, so nothing is sent.
    if (count() > 0)
        Q_EMIT dataChanged(index(0), index(count() - 1), roles);
}

int SeasonsSectionModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant SeasonsSectionModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const MirelKit::VxSeason &season = m_sections->seasons().at(index.row());
    switch (role) {
    case TitleRole:
        return season.title();
    case PosterUrlRole: {
        const auto poster = season.poster();
        // No poster, no configuration, or a poster that cannot be sized each give an empty URL.
        if (!poster || !m_configuration)
            return QUrl();
        return poster->getURL(m_configuration->preferedImageQuality()).value_or(QUrl());
    }
    case RecordRole:
        return QVariant::fromValue(static_cast<QObject *>(recordAt(index.row()).get()));
    case HasRecordRole:
        return recordAt(index.row()) != nullptr;
    case IsSelectedRole:
        // Compares whole seasons by equality, the same test selectedIndex uses.
        return m_sections->selectedSeason() && *m_sections->selectedSeason() == season;
    }
    return {};
}

QHash<int, QByteArray> SeasonsSectionModel::roleNames() const {
    return {{TitleRole, "title"},
            {PosterUrlRole, "posterUrl"},
            {RecordRole, "record"},
            {HasRecordRole, "hasRecord"},
            {IsSelectedRole, "isSelected"}};
}

} // namespace tavio
