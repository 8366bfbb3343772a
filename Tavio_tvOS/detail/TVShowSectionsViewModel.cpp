/*
 * Implements the sections of a TV show. loadSeasons fetches the seasons, and setSeasons makes the
 * first selection once. setSelectedSeason clears and reloads the episodes when the season is a new
 * one. setEpisodes may choose the Play episode through the binding. The choices read the show's
 * watch record: latestWatchedSeason picks the season and the season record's latestEpisode picks
 * the episode. Every request holds the model weakly, and an episodes answer also has to match the
 * selected season's id. Errors of either load stay in m_error until clearError.
 */
#include "Tavio_tvOS/detail/TVShowSectionsViewModel.h"

#include "Tavio_tvOS/watch_history/WatchedEpisodeData.h"
#include "Tavio_tvOS/watch_history/WatchedSeasonData.h"

#include <QPointer>

namespace tavio {

using MirelKit::VxEpisode;
using MirelKit::VxSeason;

TVShowSectionsViewModel::TVShowSectionsViewModel(QString tvShowID, std::shared_ptr<WatchedShowData> watchedShowData,
                                                 PlayButtonBinding episodeToPlayOnPlayButton, OnSelectItem onSelectItem,
                                                 QObject *parent)
    : QObject(parent), m_tvShowID(std::move(tvShowID)), m_watchedShowData(std::move(watchedShowData)),
      m_episodeToPlayOnPlayButton(std::move(episodeToPlayOnPlayButton)), m_onSelectItem(std::move(onSelectItem)) {}

TVShowSectionsViewModel::~TVShowSectionsViewModel() {
    m_cancelables.clear();
}

void TVShowSectionsViewModel::loadSeasons() {
    QPointer<TVShowSectionsViewModel> weak(this);
    m_vxService->getSeries(m_tvShowID, 1)
        .sink(
            [weak](const platform::Completion &completion) {
                // A failed load only sets the error; the seasons already shown stay.
                if (weak && completion.error)
                    weak->setError(*completion.error);
            },
            [weak](const QList<VxSeason> &seasons) {
                if (weak)
                    weak->setSeasons(seasons);
            })
        .store(m_cancelables);
}

void TVShowSectionsViewModel::loadEpisodes(const VxSeason &season) {
    QPointer<TVShowSectionsViewModel> weak(this);
    const QString seasonID = season.id();
    // An answer counts only while its season is still the selected one.
    const auto stillSelected = [weak, seasonID] {
        return weak && weak->m_selectedSeason && weak->m_selectedSeason->id() == seasonID;
    };
    m_vxService->getEpisodes(seasonID)
        .sink(
            [weak, stillSelected](const platform::Completion &completion) {
                // A failure for a season the viewer has already left is dropped as well.
                if (completion.error && stillSelected())
                    weak->setError(*completion.error);
            },
            [weak, stillSelected](const QList<VxEpisode> &episodes) {
                if (stillSelected())
                    weak->setEpisodes(episodes);
            })
        .store(m_cancelables);
}

void TVShowSectionsViewModel::setSeasons(QList<VxSeason> seasons) {
    // The first answer while nothing is selected chooses the first season, once per model; an
    // empty one is used up as well.
    if (!m_firstSeasonsConsumed && !m_selectedSeason) {
        m_firstSeasonsConsumed = true;
        chooseSeason(seasons);
    }
    m_seasons = std::move(seasons);
    Q_EMIT seasonsChanged();
}

void TVShowSectionsViewModel::setSelectedSeason(const VxSeason &season) {
    // Seasons are compared with ==. Selecting the same season again still emits
    // selectedSeasonChanged, but it keeps the episodes and starts no request.
    const bool other = !m_selectedSeason || !(*m_selectedSeason == season);
    m_selectedSeason = season;
    Q_EMIT selectedSeasonChanged();
    if (!other)
        return;
    // Clearing before the load keeps the previous season's episodes from showing under the new
    // season.
    setEpisodes({});
    loadEpisodes(season);
}

void TVShowSectionsViewModel::setEpisodes(QList<VxEpisode> episodes) {
    // Until the Play item is set, every episodes answer may choose it.
    if (!m_episodeToPlayOnPlayButton.get || !m_episodeToPlayOnPlayButton.get())
        choosePlayEpisode(episodes);
    m_episodes = std::move(episodes);
    Q_EMIT episodesChanged();
}

void TVShowSectionsViewModel::setError(const platform::Error &error) {
    m_error = error;
    Q_EMIT errorChanged();
}

void TVShowSectionsViewModel::clearError() {
    if (!m_error)
        return;
    m_error.reset();
    Q_EMIT errorChanged();
}

std::shared_ptr<WatchedSeasonData> TVShowSectionsViewModel::selectedSeasonWatchData() const {
    // Without a selection or a show record the result is null; otherwise the seasons are searched
    // by id.
    if (!m_selectedSeason || !m_watchedShowData)
        return nullptr;
    for (const auto &season : m_watchedShowData->seasons()) {
        if (season->id() == m_selectedSeason->id())
            return season;
    }
    return nullptr;
}

void TVShowSectionsViewModel::chooseSeason(const QList<VxSeason> &seasons) {
    const auto selectNumber = [this, &seasons](qint64 number) {
        for (const VxSeason &season : seasons) {
            if (season.number() == number) {
                setSelectedSeason(season);
                return true;
            }
        }
        return false;
    };
    // For example, if the latest watched season is 2 and completed, season 3 is chosen when it is
    // listed, otherwise season 2. If season 2 is not completed, season 2 is chosen. When no season
    // has the number, nothing is selected and no episodes load.
    const auto latest = m_watchedShowData ? latestWatchedSeason(m_watchedShowData->seasons()) : nullptr;
    if (!latest) {
        // With nothing watched, season 1 is chosen; if the list has no season 1, nothing is
        // selected.
        selectNumber(1);
        return;
    }
    if (latest->isCompleted() && selectNumber(latest->number() + 1))
        return;
    selectNumber(latest->number());
}

void TVShowSectionsViewModel::choosePlayEpisode(const QList<VxEpisode> &episodes) {
    if (!m_selectedSeason)
        return;
    const auto play = [this](const VxEpisode &episode, std::shared_ptr<WatchedEpisodeData> record) {
        // Without a setter nothing is chosen.
        if (m_episodeToPlayOnPlayButton.set)
            m_episodeToPlayOnPlayButton.set(
                PlayableItem::Episode{EpisodeWithWatchData{episode, std::move(record)}, *m_selectedSeason});
    };
    const auto seasonRecord = selectedSeasonWatchData();
    const auto latest = seasonRecord ? seasonRecord->latestEpisode() : nullptr;
    // The selected season has no record: episode 1 without a record, or nothing when there is no
    // episode 1.
    if (!latest) {
        for (const VxEpisode &episode : episodes) {
            if (episode.number() == 1)
                return play(episode, nullptr);
        }
        return;
    }
    // For example, latest episode 4 at progress 0.97 gives episode 5, with its record if the
    // season record holds one and null otherwise. If episode 5 is not listed, the code falls
    // through to episode 4.
    if (isWatchedProgress(latest->progress())) {
        for (const VxEpisode &episode : episodes) {
            if (episode.number() != latest->number() + 1)
                continue;
            std::shared_ptr<WatchedEpisodeData> record;
            for (const auto &candidate : seasonRecord->episodes()) {
                if (candidate->id() == episode.id()) {
                    record = candidate;
                    break;
                }
            }
            return play(episode, record);
        }
    }
    // Resumes the latest episode with its record. If that episode is not in the answer, the Play
    // item stays unset and a later answer may try again.
    for (const VxEpisode &episode : episodes) {
        if (episode.id() == latest->id())
            return play(episode, latest);
    }
}

void TVShowSectionsViewModel::selectEpisode(const EpisodeWithWatchData &episode) {
    // Without a selected season the pick is ignored.
    if (m_selectedSeason && m_onSelectItem)
        m_onSelectItem(episode, *m_selectedSeason);
}

} // namespace tavio
