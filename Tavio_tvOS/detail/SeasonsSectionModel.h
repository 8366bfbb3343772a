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

// The seasons row of a TV show: one poster card per season, in the catalogue's order, with the
// season's watch record from a live fetch of the show's season records (so the marks follow every
// write), and the selected season's title and description under the row. Pressing a card selects
// its season.
class SeasonsSectionModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the TV-show sections")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedTitle READ selectedTitle NOTIFY selectionChanged)
    // The selected season's description; empty: neither its title nor its description shows.
    Q_PROPERTY(QString selectedDesc READ selectedDesc NOTIFY selectionChanged)
    Q_PROPERTY(QString sectionTitle READ sectionTitle CONSTANT)

public:
    enum Role { TitleRole = Qt::UserRole + 1, PosterUrlRole, RecordRole, HasRecordRole, IsSelectedRole };

    SeasonsSectionModel(TVShowSectionsViewModel *sections, WatchedDataService *history,
                        InterfaceConfiguration *configuration, QObject *parent = nullptr);
    ~SeasonsSectionModel() override;

    int count() const;
    int selectedIndex() const;
    QString selectedTitle() const;
    QString selectedDesc() const;
    QString sectionTitle() const;
    // The season record of a row: the first fetched record with the season's id; none without.
    std::shared_ptr<WatchedSeasonData> recordAt(int row) const;

    Q_INVOKABLE void select(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    void selectionChanged();

private:
    void refreshRows(const QList<int> &roles);

    QPointer<TVShowSectionsViewModel> m_sections;
    QPointer<InterfaceConfiguration> m_configuration;
    std::unique_ptr<WatchedQuery> m_seasonsResult;
};

} // namespace tavio
