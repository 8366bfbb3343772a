#pragma once

#include "MirelKit/Vx2Service.h"
#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/DependencyManager.h"
#include "Tavio_tvOS/watch_history/PlayableItem.h"
#include "Tavio_tvOS/watch_history/WatchedShowData.h"
#include "platform/Publisher.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavio {

// The state of a TV show's seasons and episodes on its title page: loads the seasons, and the
// episodes of each newly selected season; chooses once, from the watch history, the season selected
// first and the episode the page's Play button starts; reports load failures.
//   - no record of the show: season 1, episode 1;
//   - the latest season record completed: the next season, else that season;
//   - in the selected season, after a finished latest episode (progress ≥ 0.95) the next one,
//     else the latest episode itself with its record.
// The episodes always belong to the selected season: a new selection clears them, and an answer
// for a season no longer selected is dropped. Main thread.
class TVShowSectionsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the title page of a TV show")
    Q_PROPERTY(QString tvShowID READ tvShowID CONSTANT)
    Q_PROPERTY(bool hasSelectedSeason READ hasSelectedSeason NOTIFY selectedSeasonChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)

public:
    // The page's Play item as the sections may read and write it: an episode pair or none.
    struct PlayButtonBinding {
        std::function<std::optional<PlayableItem::Episode>()> get;
        std::function<void(const std::optional<PlayableItem::Episode> &)> set;
    };
    using OnSelectItem = std::function<void(const EpisodeWithWatchData &, const MirelKit::VxSeason &)>;

    // Starts no request: loading begins with loadSeasons().
    TVShowSectionsViewModel(QString tvShowID, std::shared_ptr<WatchedShowData> watchedShowData,
                            PlayButtonBinding episodeToPlayOnPlayButton, OnSelectItem onSelectItem,
                            QObject *parent = nullptr);
    ~TVShowSectionsViewModel() override;

    const QList<MirelKit::VxSeason> &seasons() const { return m_seasons; }
    const QList<MirelKit::VxEpisode> &episodes() const { return m_episodes; }
    const std::optional<MirelKit::VxSeason> &selectedSeason() const { return m_selectedSeason; }
    // Selects a season (the season cards do, by press); another season than the selected one
    // clears the episodes and requests its own.
    void setSelectedSeason(const MirelKit::VxSeason &season);
    bool hasSelectedSeason() const { return m_selectedSeason.has_value(); }
    const std::optional<platform::Error> &error() const { return m_error; }
    QString errorMessage() const { return m_error ? m_error->description() : QString(); }
    Q_INVOKABLE void clearError();

    const QString &tvShowID() const { return m_tvShowID; }
    const std::shared_ptr<WatchedShowData> &watchedShowData() const { return m_watchedShowData; }
    // The selected season's record in the show's record; computed on each read.
    std::shared_ptr<WatchedSeasonData> selectedSeasonWatchData() const;

    // Each time the sections come on screen.
    Q_INVOKABLE void loadSeasons();
    // The viewer picked an episode of the selected season.
    void selectEpisode(const EpisodeWithWatchData &episode);

Q_SIGNALS:
    void seasonsChanged();
    void episodesChanged();
    void selectedSeasonChanged();
    void errorChanged();

private:
    void setSeasons(QList<MirelKit::VxSeason> seasons);
    void setEpisodes(QList<MirelKit::VxEpisode> episodes);
    void setError(const platform::Error &error);
    void loadEpisodes(const MirelKit::VxSeason &season);
    void chooseSeason(const QList<MirelKit::VxSeason> &seasons);
    void choosePlayEpisode(const QList<MirelKit::VxEpisode> &episodes);

    QList<MirelKit::VxSeason> m_seasons;
    QList<MirelKit::VxEpisode> m_episodes;
    std::optional<MirelKit::VxSeason> m_selectedSeason;
    std::optional<platform::Error> m_error;
    Inject<MirelKit::Vx2Service> m_vxService;
    const QString m_tvShowID;
    const std::shared_ptr<WatchedShowData> m_watchedShowData;
    bool m_firstSeasonsConsumed = false;
    PlayButtonBinding m_episodeToPlayOnPlayButton;
    OnSelectItem m_onSelectItem;
    platform::CancellableSet m_cancelables;
};

} // namespace tavio
