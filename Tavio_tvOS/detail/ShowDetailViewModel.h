#pragma once

#include "MirelKit/VxShow.h"
#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/DependencyManager.h"
#include "Tavio_tvOS/detail/ModalViewState.h"
#include "Tavio_tvOS/player/PlaybackFailure.h"
#include "Tavio_tvOS/watch_history/PlayableItem.h"
#include "Tavio_tvOS/watch_history/WatchedQuery.h"
#include "platform/Publisher.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tavio {

class CastsSectionModel;
class RoutedScreen;
class EpisodesSectionModel;
class FanartInfoPanelModel;
class SeasonsSectionModel;
class StreamsListScreenViewModel;
class TVShowSectionsViewModel;
class VLCPlayerScreenViewModel;

// The state of one title page and its play flow. A play request (`playingItem`: the Play button's
// item or a chosen episode) opens the stream sheet for that item's id; the link of a chosen stream
// opens the player at the saved position; where the player stopped is written to the watch history
// and the page returns to rest. It also loads the related titles (ČSFD ids, then the catalogue)
// sorted by year. Main thread: a report from another thread is queued to it.
class ShowDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the route factory for a title page")
    Q_MOC_INCLUDE("Tavio_tvOS/core/Route.h")
    Q_MOC_INCLUDE("Tavio_tvOS/detail/CastsSectionModel.h")
    Q_MOC_INCLUDE("Tavio_tvOS/detail/EpisodesSectionModel.h")
    Q_MOC_INCLUDE("Tavio_tvOS/detail/FanartInfoPanelModel.h")
    Q_MOC_INCLUDE("Tavio_tvOS/detail/SeasonsSectionModel.h")
    Q_MOC_INCLUDE("Tavio_tvOS/detail/StreamsListScreenViewModel.h")
    Q_MOC_INCLUDE("Tavio_tvOS/detail/TVShowSectionsViewModel.h")
    Q_MOC_INCLUDE("Tavio_tvOS/player/VLCPlayerScreenViewModel.h")
    Q_PROPERTY(QString showId READ showId CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool isTvShow READ isTvShow CONSTANT)
    Q_PROPERTY(Modal modal READ modal NOTIFY modalViewStateChanged)
    Q_PROPERTY(bool hasPlayItem READ hasPlayItem NOTIFY itemToPlayByPlayButtonChanged)
    // The header's Play item (a playButtonItem), or null while Play has nothing to start.
    Q_PROPERTY(QVariant playItem READ playItem NOTIFY itemToPlayByPlayButtonChanged)
    // The related titles as showItem values, for the related row's cards.
    Q_PROPERTY(QVariantList relatedShowItems READ relatedShowItems NOTIFY relatedShowsChanged)
    // The stream sheet's and the player's models, built when a presentation asks for them.
    Q_PROPERTY(tavio::StreamsListScreenViewModel *streamsViewModel READ streamsViewModel NOTIFY modalViewStateChanged)
    Q_PROPERTY(tavio::VLCPlayerScreenViewModel *playerViewModel READ playerViewModel NOTIFY modalViewStateChanged)
    // The player built while a chosen stream's link is asked for, so that it is ready when the link
    // comes; null otherwise.
    Q_PROPERTY(
        tavio::VLCPlayerScreenViewModel *preparedPlayerViewModel READ preparedPlayerViewModel NOTIFY playerPrepared)
    // Why the last play failed before its first picture; empty once dismissed.
    Q_PROPERTY(QString playbackError READ playbackError NOTIFY playbackErrorChanged)
    // The seasons and episodes of a TV show; null for any other title.
    Q_PROPERTY(tavio::TVShowSectionsViewModel *sectionsViewModel READ sectionsViewModel CONSTANT)
    // The live fetch of the title's own watch record.
    Q_PROPERTY(tavio::WatchedQuery *showsFetchResult READ showsFetchResult CONSTANT)
    // What the page's parts show, each built when the page first asks for it.
    Q_PROPERTY(tavio::FanartInfoPanelModel *infoPanel READ infoPanel CONSTANT)
    Q_PROPERTY(tavio::CastsSectionModel *casts READ casts CONSTANT)
    Q_PROPERTY(tavio::SeasonsSectionModel *seasonsModel READ seasonsModel CONSTANT)
    Q_PROPERTY(tavio::EpisodesSectionModel *episodesModel READ episodesModel CONSTANT)

public:
    enum Modal { StreamList, Player, None };
    Q_ENUM(Modal)

    // Keeps the container of the locator (there is one); prints "[SHOW-DETAIL] Init". Starts no request.
    ShowDetailViewModel(MirelKit::VxShow show, const std::shared_ptr<AppData> &appData, QObject *parent = nullptr);
    ~ShowDetailViewModel() override;

    const MirelKit::VxShow &show() const { return m_show; }
    QString showId() const { return m_show.id(); }
    QString title() const { return m_show.title(); }
    bool isTvShow() const { return m_show.mediaType() == MirelKit::VxMediaType::tvshow; }

    const ModalViewState &modalViewState() const { return m_modalViewState; }
    // The presentation's own closing (binding set to false): none; the playing item stays.
    void setModalViewState(const ModalViewState &state);
    Modal modal() const;

    const std::optional<PlayableItem> &playingItem() const { return m_playingItem; }
    // Every assignment, also of the item already held, derives the modal state anew.
    void setPlayingItem(const std::optional<PlayableItem> &item);
    const std::optional<PlayableItem> &itemToPlayByPlayButton() const { return m_itemToPlayByPlayButton; }
    void setItemToPlayByPlayButton(const std::optional<PlayableItem> &item);
    bool hasPlayItem() const { return m_itemToPlayByPlayButton.has_value(); }
    QVariant playItem() const;
    QVariantList relatedShowItems() const;
    const QList<MirelKit::VxShow> &relatedShows() const { return m_relatedShows; }
    const std::optional<platform::Error> &error() const { return m_error; }

    // The stream sheet yielded a link: the player, with the saved fraction of the playing item (from
    // the beginning when it has none or has been watched to its end).
    void openPlayer(const QUrl &url);
    // The player stopped at `progress` (fraction) and `time`: writes the history, refreshes the Play
    // item and ends the play request. Nothing without a playing item.
    void saveProgress(float progress, double time);
    // The player failed before its first picture: the history keeps the resume point, the page shows
    // why, and the play request ends. Nothing without a playing item.
    void playbackFailed(const PlaybackFailure &failure);
    const QString &playbackError() const { return m_playbackError; }
    Q_INVOKABLE void dismissPlaybackError();
    // A stream's link is being asked for: builds the player ahead of it.
    void preparePlayer();
    // Starts the related-titles lookup (ČSFD, then the catalogue).
    Q_INVOKABLE void loadRelated();
    void loadCSFDShows(const QStringList &ids);

    // The most related titles the page shows: the first of the catalogue's answer, as many as the
    // ČSFD page is read for.
    static constexpr qsizetype kMaxRelatedShows = 100;

    // Related titles by year: a title moves in front of the earlier ones with a larger year; one
    // without a year never moves and none moves past it. So the titles between two without a year
    // are sorted by year among themselves, ties in the catalogue's order.
    static QList<MirelKit::VxShow> sortedByYear(QList<MirelKit::VxShow> shows);

    // The page's actions.
    Q_INVOKABLE void play();           // the Play button
    Q_INVOKABLE void dismissModal();   // the sheet or the player closed itself
    Q_INVOKABLE void headerAppeared(); // a movie's Play item, from its record
    void selectEpisode(const EpisodeWithWatchData &episode, const MirelKit::VxSeason &season);
    // The wall of the titles of the cast member at `index` of the cast row, for the page's
    // navigation stack; null for an index outside the cast.
    Q_INVOKABLE tavio::RoutedScreen *castWall(int index) const;

    StreamsListScreenViewModel *streamsViewModel();
    VLCPlayerScreenViewModel *playerViewModel();
    VLCPlayerScreenViewModel *preparedPlayerViewModel() const;
    TVShowSectionsViewModel *sectionsViewModel() const { return m_sections; }
    WatchedQuery *showsFetchResult() const { return m_showsFetchResult.get(); }
    FanartInfoPanelModel *infoPanel();
    CastsSectionModel *casts();
    SeasonsSectionModel *seasonsModel();
    EpisodesSectionModel *episodesModel();

Q_SIGNALS:
    void modalViewStateChanged();
    void playingItemChanged();
    void itemToPlayByPlayButtonChanged();
    void relatedShowsChanged();
    void errorChanged();
    void playerPrepared();
    void playbackErrorChanged();

private:
    void updateModalState();
    void releasePresentations();
    std::optional<float> savedProgress() const;
    VLCPlayerScreenViewModel *makePlayer(const QUrl &url);
    std::shared_ptr<WatchedShowData> firstFetchedRecord() const;

    ModalViewState m_modalViewState;
    std::optional<PlayableItem> m_playingItem;
    const MirelKit::VxShow m_show;
    std::optional<PlayableItem> m_itemToPlayByPlayButton;
    QList<MirelKit::VxShow> m_relatedShows;
    std::optional<platform::Error> m_error;
    QString m_playbackError;
    Inject<AppData> m_appData;
    std::unique_ptr<WatchedQuery> m_showsFetchResult;
    TVShowSectionsViewModel *m_sections = nullptr; // a child, as are the parts' models below
    FanartInfoPanelModel *m_infoPanel = nullptr;
    CastsSectionModel *m_casts = nullptr;
    SeasonsSectionModel *m_seasonsModel = nullptr;
    EpisodesSectionModel *m_episodesModel = nullptr;
    QPointer<StreamsListScreenViewModel> m_streams;
    QPointer<VLCPlayerScreenViewModel> m_player;
    platform::CancellableSet m_cancelables;
};

} // namespace tavio
