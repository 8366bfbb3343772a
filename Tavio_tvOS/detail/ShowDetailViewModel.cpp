/*
 * Drives a title page: it owns the live fetch of the title's watch record, the Play item, the item
 * being played and the modal state, and builds the page's child models on first request. Play or
 * an episode pick sets the playing item, which opens the stream sheet, and a picked link switches
 * to the player. The player's save or failure writes the history or the error and clears the
 * playing item, which closes the modal. Presentation models are released on every state change
 * that leaves them unused, and async lookups fill the related-titles row.
 */
#include "Tavio_tvOS/detail/ShowDetailViewModel.h"

#include "Tavio_tvOS/browse/CastShowsViewModel.h"
#include "Tavio_tvOS/core/AppState.h"
#include "Tavio_tvOS/core/Log.h"
#include "Tavio_tvOS/core/Route.h"
#include "Tavio_tvOS/detail/CastsSectionModel.h"
#include "Tavio_tvOS/detail/DetailLog.h"
#include "Tavio_tvOS/detail/EpisodesSectionModel.h"
#include "Tavio_tvOS/detail/FanartInfoPanelModel.h"
#include "Tavio_tvOS/detail/SeasonsSectionModel.h"
#include "Tavio_tvOS/detail/StreamsListScreenViewModel.h"
#include "Tavio_tvOS/detail/TVShowSectionsViewModel.h"
#include "Tavio_tvOS/player/VLCPlayerScreenViewModel.h"
#include "Tavio_tvOS/services/CSFDService.h"
#include "Tavio_tvOS/views/PlayButtonItem.h"
#include "Tavio_tvOS/views/ShowItem.h"

#include <QThread>

#include <algorithm>

namespace tavio {

using MirelKit::VxShow;

ShowDetailViewModel::ShowDetailViewModel(VxShow show, const std::shared_ptr<AppData> &, QObject *parent)
    : QObject(parent), m_show(std::move(show)),
      m_showsFetchResult(std::make_unique<WatchedQuery>(&m_appData->coreDataService->container(),
                                                        WatchedShowData::fetchRequestForId(m_show.id()))) {
    // Only TV shows get sections; for a movie m_sections stays null, so the season and episode
    // models are never built.
    if (isTvShow()) {
        // The sections read and write the Play item as an episode pair; a nil write is ignored.
        TVShowSectionsViewModel::PlayButtonBinding binding{
            [this]() -> std::optional<PlayableItem::Episode> {
                if (m_itemToPlayByPlayButton)
                    if (const auto *episode = m_itemToPlayByPlayButton->asEpisode())
                        return *episode;
                return std::nullopt;
            },
            [this](const std::optional<PlayableItem::Episode> &pair) {
                if (pair)
                    setItemToPlayByPlayButton(PlayableItem::episode(pair->episode, pair->season));
            }};
        m_sections = new TVShowSectionsViewModel(
            m_show.id(), firstFetchedRecord(), std::move(binding),
            [this](const EpisodeWithWatchData &episode, const MirelKit::VxSeason &season) {
                selectEpisode(episode, season);
            },
            this);
    }
    qCInfo(lcDetail).noquote() << "[SHOW-DETAIL] Init";
}

ShowDetailViewModel::~ShowDetailViewModel() {
    // Cancelling first keeps a pending lookup's handler from running during teardown. The sheet
    // and player models are made with no parent passed, so they are deleted here.
    m_cancelables.clear();
    delete m_streams;
    delete m_player;
}

std::shared_ptr<WatchedShowData> ShowDetailViewModel::firstFetchedRecord() const {
    return m_showsFetchResult->first<WatchedShowData>();
}

ShowDetailViewModel::Modal ShowDetailViewModel::modal() const {
    switch (m_modalViewState.kind) {
    case ModalViewState::Kind::streamList:
        return StreamList;
    case ModalViewState::Kind::player:
        return Player;
    case ModalViewState::Kind::none:
        break;
    }
    return None;
}

void ShowDetailViewModel::setModalViewState(const ModalViewState &state) {
    // The state is set first, then old models are released, then the signal is sent, so QML
    // re-reads the presentation models only after the old ones are gone.
    m_modalViewState = state;
    releasePresentations();
    Q_EMIT modalViewStateChanged();
}

// A presentation keeps its model while its state stays; the other one's goes. The player built while
// the sheet asks for a link stays with the sheet, until it is used.
void ShowDetailViewModel::releasePresentations() {
    // Clears the pointer before calling deleteLater, so a getter can build a new model at once
    // while the old object is destroyed on a later event-loop turn.
    const auto release = [](auto &pointer) {
        if (auto *object = pointer.data()) {
            pointer.clear();
            object->deleteLater();
        }
    };
    const ModalViewState::Kind kind = m_modalViewState.kind;
    if (kind != ModalViewState::Kind::streamList)
        release(m_streams);
    // For example, with the sheet up and a prepared player whose URL is empty, both stay.
    // Switching to the player releases the sheet and keeps the player. Dismissing releases both.
    if (kind == ModalViewState::Kind::none ||
        (kind == ModalViewState::Kind::streamList && m_player && !m_player->control()->url().isEmpty()))
        release(m_player);
}

void ShowDetailViewModel::setPlayingItem(const std::optional<PlayableItem> &item) {
    m_playingItem = item;
    Q_EMIT playingItemChanged();
    updateModalState();
}

void ShowDetailViewModel::updateModalState() {
    // Every new playing item opens its stream sheet; clearing it closes any modal.
    setModalViewState(m_playingItem ? ModalViewState::streamList(m_playingItem->id()) : ModalViewState::none());
}

void ShowDetailViewModel::setItemToPlayByPlayButton(const std::optional<PlayableItem> &item) {
    m_itemToPlayByPlayButton = item;
    Q_EMIT itemToPlayByPlayButtonChanged();
}

QVariant ShowDetailViewModel::playItem() const {
    if (!m_itemToPlayByPlayButton)
        return {};
    // The whole title yields a show button; otherwise the button gets the episode's and season's
    // numbers and the episode record.
    if (const auto *show = m_itemToPlayByPlayButton->asRootShow())
        return QVariant::fromValue(PlayButtonItem::show(show->watchedData));
    const auto *episode = m_itemToPlayByPlayButton->asEpisode();
    return QVariant::fromValue(PlayButtonItem::episode(int(episode->episode.episode.number()),
                                                       int(episode->season.number()), episode->episode.watchedData));
}

QVariantList ShowDetailViewModel::relatedShowItems() const {
    QVariantList items;
    items.reserve(m_relatedShows.size());
    for (const auto &show : m_relatedShows)
        items.append(QVariant::fromValue(ShowItem(show)));
    return items;
}

std::optional<float> ShowDetailViewModel::savedProgress() const {
    if (!m_playingItem)
        return std::nullopt;
    // The record comes from whichever case is playing; an episode uses the record in its pair.
    std::shared_ptr<WatchedEntity> record;
    if (const auto *show = m_playingItem->asRootShow())
        record = show->watchedData;
    else if (const auto *episode = m_playingItem->asEpisode())
        record = episode->episode.watchedData;
    // A finished record is what Play offers to start again: from the beginning, not at its end.
    if (!record || record->isWatched())
        return std::nullopt;
    return record->progress();
}

void ShowDetailViewModel::openPlayer(const QUrl &url) {
    if (!m_playingItem)
        return;
    // A player built while the link was asked for takes it before its screen shows.
    if (m_player)
        m_player->setUrl(url);
    // The resume fraction is read now, from the playing item's record.
    setModalViewState(ModalViewState::player(url, savedProgress()));
}

void ShowDetailViewModel::saveProgress(float progress, double time) {
    // The watch history and the page's state belong to the main thread.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, progress, time] { saveProgress(progress, time); }, Qt::QueuedConnection);
        return;
    }
    if (!m_playingItem)
        return;
    WatchedDataService &history = *m_appData->coreDataService;
    // Works on a copy, so the pointers taken from it do not depend on m_playingItem, which
    // setPlayingItem clears below.
    const PlayableItem playing = *m_playingItem;
    if (const auto *episode = playing.asEpisode()) {
        const auto record = history.upsert(episode->episode.episode, episode->season, progress, time);
        // The Play item takes the newly written record, so its button shows the new progress.
        setItemToPlayByPlayButton(PlayableItem::episode({episode->episode.episode, record}, episode->season));
    } else if (const auto *show = playing.asRootShow()) {
        const auto record = history.updateShow(show->show, progress, time);
        setItemToPlayByPlayButton(PlayableItem::rootShow({show->show, record}));
    }
    // Clearing the playing item closes the player and releases its model.
    setPlayingItem(std::nullopt);
}

void ShowDetailViewModel::playbackFailed(const PlaybackFailure &failure) {
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, failure] { playbackFailed(failure); }, Qt::QueuedConnection);
        return;
    }
    if (!m_playingItem)
        return;
    // The error is kept until dismissPlaybackError is called, while the modal closes.
    m_playbackError = failure.description();
    Q_EMIT playbackErrorChanged();
    setPlayingItem(std::nullopt);
}

void ShowDetailViewModel::dismissPlaybackError() {
    // No signal is sent when there is no error to clear.
    if (m_playbackError.isEmpty())
        return;
    m_playbackError.clear();
    Q_EMIT playbackErrorChanged();
}

void ShowDetailViewModel::loadRelated() {
    const auto &services = m_show.source().services();
    // Without a ČSFD id there is nothing to look up, and the row stays empty.
    if (!services || !services->csfd())
        return;
    // A new client for each lookup; it is kept until its answer is handled.
    auto csfd = std::make_shared<CSFDService>();
    QPointer<ShowDetailViewModel> weak(this);
    // The sink captures csfd, so the client lives until its answer arrives; the weak pointer drops
    // the answer once the page is gone.
    csfd->fetchRelated(QString::number(*services->csfd()), isTvShow())
        .receiveOn(platform::mainScheduler())
        .sink([weak, csfd](const platform::Result<QStringList> &result) {
            if (!weak)
                return;
            if (!result.ok()) {
                // A lookup failure is only logged; the row stays as it was.
                Log::write(QStringLiteral("get CSFD Related ") + result.error().description());
                return;
            }
            // An empty id list makes no catalogue request.
            if (!result.value().isEmpty())
                weak->loadCSFDShows(result.value());
        })
        .store(m_cancelables);
}

// The row is cut to as many titles as ČSFD ids are read, so the two limits must stay equal.
static_assert(ShowDetailViewModel::kMaxRelatedShows == CSFDService::kMaxRelatedIds);

void ShowDetailViewModel::loadCSFDShows(const QStringList &ids) {
    QPointer<ShowDetailViewModel> weak(this);
    m_appData->vxService->getCSFDShows(ids, MirelKit::VxFilterType::all, 1, MirelKit::VxFilterSort::news)
        .receiveOn(platform::globalScheduler()) // cut and sorted off the main thread, however many come
        .map([](QList<VxShow> shows) {
            // A row's worth, as many as the ČSFD page is read for: the catalogue may answer with far
            // more titles than ids, and every one shown costs the main thread a card.
            if (shows.size() > kMaxRelatedShows)
                shows.remove(kMaxRelatedShows, shows.size() - kMaxRelatedShows);
            return sortedByYear(std::move(shows));
        })
        .receiveOn(platform::mainScheduler())
        .sink(
            [weak](const platform::Completion &completion) {
                // A normal completion changes nothing; only an error is stored and announced.
                if (!weak || !completion.error)
                    return;
                weak->m_error = *completion.error;
                Q_EMIT weak->errorChanged();
            },
            [weak](const QList<VxShow> &shows) {
                if (!weak)
                    return;
                // Each answer replaces the whole row.
                weak->m_relatedShows = shows;
                Q_EMIT weak->relatedShowsChanged();
            })
        .store(m_cancelables);
}

QList<VxShow> ShowDetailViewModel::sortedByYear(QList<VxShow> shows) {
    // "a before b when both have a year and a's is smaller" is no strict ordering once a year is
    // missing, so it is never given to a library sort whole: each run of titles with a year, between
    // those without one, is stably sorted by year alone.
    const auto byYear = [](const VxShow &a, const VxShow &b) { return *a.year() < *b.year(); };
    // For example, years 2010, none, 2005, 2001 form the runs [2010] and [2005, 2001], giving
    // 2010, none, 2001, 2005. Titles without a year keep their places.
    auto run = shows.begin();
    while (run != shows.end()) {
        // A search past the last titled-with-year entry returns end, which makes the range empty
        // and ends the loop.
        run = std::find_if(run, shows.end(), [](const VxShow &show) { return show.year().has_value(); });
        const auto end = std::find_if(run, shows.end(), [](const VxShow &show) { return !show.year().has_value(); });
        std::stable_sort(run, end, byYear);
        run = end;
    }
    return shows;
}

void ShowDetailViewModel::play() {
    // Nothing happens until a Play item exists.
    if (m_itemToPlayByPlayButton)
        setPlayingItem(m_itemToPlayByPlayButton);
}

void ShowDetailViewModel::dismissModal() {
    setModalViewState(ModalViewState::none());
}

void ShowDetailViewModel::headerAppeared() {
    // Only a movie sets its Play item here, as the whole title with its record; a TV show's Play
    // item comes through the sections' binding.
    if (m_show.mediaType() != MirelKit::VxMediaType::movie)
        return;
    setItemToPlayByPlayButton(PlayableItem::rootShow({m_show, firstFetchedRecord()}));
}

void ShowDetailViewModel::selectEpisode(const EpisodeWithWatchData &episode, const MirelKit::VxSeason &season) {
    setPlayingItem(PlayableItem::episode(episode, season));
}

RoutedScreen *ShowDetailViewModel::castWall(int index) const {
    const QList<MirelKit::VxCast> cast = m_show.cast();
    // Indexes the same cast list as the cast row, so a card's row picks its person; an index out
    // of range gives null.
    if (index < 0 || index >= cast.size())
        return nullptr;
    return new RoutedScreen(QStringLiteral("castWall"), RouteFactory::page(QStringLiteral("CastShowsScreenView")),
                            std::make_unique<CastShowsViewModel>(cast.at(index)), {});
}

StreamsListScreenViewModel *ShowDetailViewModel::streamsViewModel() {
    // Built only while the sheet is up, and once per sheet; releasePresentations drops it when the
    // state leaves the sheet.
    if (m_modalViewState.kind != ModalViewState::Kind::streamList)
        return nullptr;
    if (!m_streams) {
        QPointer<ShowDetailViewModel> weak(this);
        // The link opens the player on a later turn of the main loop.
        m_streams = new StreamsListScreenViewModel(m_modalViewState.id, [weak](const QUrl &url) {
            if (ShowDetailViewModel *self = weak.data())
                QMetaObject::invokeMethod(
                    self, [self, url] { self->openPlayer(url); }, Qt::QueuedConnection);
        });
        // A link request prepares a player before the link arrives.
        connect(m_streams, &StreamsListScreenViewModel::linkRequested, this, &ShowDetailViewModel::preparePlayer);
    }
    return m_streams;
}

VLCPlayerScreenViewModel *ShowDetailViewModel::makePlayer(const QUrl &url) {
    QPointer<ShowDetailViewModel> weak(this);
    // The resume fraction is fixed when the player is built, and both callbacks are dropped once
    // the page is gone.
    return new VLCPlayerScreenViewModel(
        url, savedProgress(),
        [weak](float position, double time) {
            if (weak)
                weak->saveProgress(position, time);
        },
        [weak](const PlaybackFailure &failure) {
            if (weak)
                weak->playbackFailed(failure);
        });
}

void ShowDetailViewModel::preparePlayer() {
    // Runs only while the sheet is up, and creates at most one prepared player.
    if (m_modalViewState.kind != ModalViewState::Kind::streamList || m_player)
        return;
    // An empty URL marks the player as not yet used, so releasePresentations keeps it alongside
    // the sheet.
    m_player = makePlayer(QUrl());
    // Its screen is made on a later turn of the main loop, once the link's request has gone out.
    QPointer<VLCPlayerScreenViewModel> player(m_player);
    QMetaObject::invokeMethod(
        this,
        [this, player] {
            // Announced only if this player is still the current one and the sheet is still up.
            if (player && player == m_player && preparedPlayerViewModel())
                Q_EMIT playerPrepared();
        },
        Qt::QueuedConnection);
}

VLCPlayerScreenViewModel *ShowDetailViewModel::playerViewModel() {
    if (m_modalViewState.kind != ModalViewState::Kind::player)
        return nullptr;
    // Without a prepared player, one is built for the link held in the state.
    if (!m_player)
        m_player = makePlayer(m_modalViewState.url);
    return m_player;
}

VLCPlayerScreenViewModel *ShowDetailViewModel::preparedPlayerViewModel() const {
    // Null unless the sheet is up.
    return m_modalViewState.kind == ModalViewState::Kind::streamList ? m_player.data() : nullptr;
}

FanartInfoPanelModel *ShowDetailViewModel::infoPanel() {
    // Built as a child on first read, then reused.
    if (!m_infoPanel)
        m_infoPanel = new FanartInfoPanelModel(m_show, this);
    return m_infoPanel;
}

CastsSectionModel *ShowDetailViewModel::casts() {
    if (!m_casts)
        m_casts = new CastsSectionModel(m_show.cast(), this);
    return m_casts;
}

SeasonsSectionModel *ShowDetailViewModel::seasonsModel() {
    // Null for a movie, which has no sections.
    if (!m_seasonsModel && m_sections)
        m_seasonsModel =
            new SeasonsSectionModel(m_sections, m_appData->coreDataService.get(),
                                    Resolver::shared().resolve<AppState>()->interfaceConfiguration(), this);
    return m_seasonsModel;
}

EpisodesSectionModel *ShowDetailViewModel::episodesModel() {
    if (!m_episodesModel && m_sections)
        m_episodesModel =
            new EpisodesSectionModel(m_sections, m_appData->coreDataService.get(),
                                     Resolver::shared().resolve<AppState>()->interfaceConfiguration(), this);
    return m_episodesModel;
}

} // namespace tavio
