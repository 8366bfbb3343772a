#pragma once

#include "Tavio_tvOS/core/InterfaceConfiguration.h"
#include "Tavio_tvOS/watch_history/WatchedDataService.h"
#include "Tavio_tvOS/watch_history/WatchedQuery.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavio {

class TVShowSectionsViewModel;

// The episodes row of a TV show: one card per episode of the selected season, with the episode's
// watch record read from a live fetch of the selected season's record, so the marks follow every
// write of the history. Pressing a card plays the episode; its menu marks it watched or removes its
// record (only the episode's: the season and show records stay).
class EpisodesSectionModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the TV-show sections")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString episodeWord READ episodeWord CONSTANT)
    Q_PROPERTY(QString seasonTitle READ seasonTitle NOTIFY seasonChanged)

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        NumberLabelRole, // "Episode 3"
        PlotRole,
        DateTextRole, // "2024-03-01"; empty without a premiere date
        FanartUrlRole,
        PosterUrlRole,
        RecordRole,
        HasRecordRole,
        CanMarkWatchedRole, // no record, or one below 0.95
    };

    EpisodesSectionModel(TVShowSectionsViewModel *sections, WatchedDataService *history,
                         InterfaceConfiguration *configuration, QObject *parent = nullptr);
    ~EpisodesSectionModel() override;

    int count() const;
    QString episodeWord() const;
    QString seasonTitle() const;
    // The record of a row's episode in the selected season's record; none without one.
    std::shared_ptr<WatchedEpisodeData> recordAt(int row) const;

    // The card's press: plays the episode with the record the card shows.
    Q_INVOKABLE void select(int row);
    // "Select as watched": progress 1.0 and time 0 through the history, records made where missing.
    Q_INVOKABLE void markWatched(int row);
    // "Remove the watch history": deletes the episode's record; on failure it stays, with its mark.
    Q_INVOKABLE void removeWatchHistory(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    void seasonChanged();

private:
    void rebuildSeasonsResult();
    void refreshRecords();

    QPointer<TVShowSectionsViewModel> m_sections;
    QPointer<WatchedDataService> m_history;
    QPointer<InterfaceConfiguration> m_configuration;
    std::unique_ptr<WatchedQuery> m_seasonsResult;
};

} // namespace tavio
