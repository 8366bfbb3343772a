/*
 * Builds the catalogue operations on two HTTP clients that differ only in where they deliver.
 * Category and list requests build a filter model, send it as a Filter request and turn each
 * decoded record into a show on the global pool. Season and episode requests go through page() and
 * keep only the records their item type accepts. Streams and A-Z counts use their own request
 * cases. The genre category has no filter and fails without a network call.
 */
#include "MirelKit/Vx2Service.h"

#include "platform/Scheduler.h"

namespace MirelKit {

namespace {

// Every record becomes a show; unlike validItemsFrom, nothing is dropped and the order is kept.
QList<VxShow> showsFrom(const VxFilterResult &page) {
    QList<VxShow> shows;
    shows.reserve(page.data().size());
    for (const VxMedia &media : page.data())
        shows.append(VxShow(media));
    return shows;
}

} // namespace

QString Vx2Service::Vx2Error::description() const {
    // Described by the error type's name and the kind's number, for example 0 for
    // genreShowFilterNotSpecified.
    return genericErrorDescription(QStringLiteral("MirelKit.Vx2Service.Vx2Error"), int(kind));
}

std::optional<VxFilterModel> Vx2Service::categoryFilter(VxFilterType type, VxCategoryItem category, qint64 page,
                                                        std::optional<qint64> limit) {
    // Each category maps to one filter factory; type, page and limit pass through unchanged.
    switch (category) {
    case VxCategoryItem::popular:
        return VxFilterModel::popular(type, page, limit);
    case VxCategoryItem::trending:
        return VxFilterModel::trending(type, page, limit);
    case VxCategoryItem::mostWatched:
        return VxFilterModel::lastMostWatched(type, page, limit);
    case VxCategoryItem::news:
        return VxFilterModel::newsFilter(type, page, limit);
    case VxCategoryItem::dubbed:
        return VxFilterModel::lastReleasedDubbed(type, page, limit);
    case VxCategoryItem::lastAdded:
        return VxFilterModel::lastAddedFilter(type, page, limit);
    case VxCategoryItem::genre:
        return std::nullopt;
    }
    // Reached only by a category value outside the enumerators.
    return std::nullopt;
}

platform::Publisher<VxFilterResult> Vx2Service::page(const VxFilterModel &filter) const {
    return requestDecoded<VxFilterResult>(m_apiClient, Vx2Request::filter(filter));
}

platform::Publisher<QList<VxShow>> Vx2Service::showsOnGlobalQueue(const VxFilterModel &filter) const {
    // Subscribed on the pool; the client delivers there too (success and failure alike), so no
    // further hop is needed to receive on it.
    return requestDecoded<VxFilterResult>(m_globalQueueClient, Vx2Request::filter(filter))
        .subscribeOn(platform::globalScheduler())
        .map(&showsFrom);
}

platform::Publisher<QList<VxShow>> Vx2Service::getShows(VxFilterType type, VxCategoryItem category, qint64 page,
                                                        std::optional<qint64> limit) const {
    if (const std::optional<VxFilterModel> filter = categoryFilter(type, category, page, limit))
        return showsOnGlobalQueue(*filter);
    // The failure is subscribed and delivered on the pool, where a filter-backed category would
    // deliver, so callers see one thread for both outcomes.
    platform::Scheduler &global = platform::globalScheduler();
    return platform::Fail<QList<VxShow>>(Vx2Error{Vx2Error::Kind::genreShowFilterNotSpecified})
        .subscribeOn(global)
        .receiveOn(global);
}

platform::Publisher<QList<VxShow>> Vx2Service::getShowsNow(VxFilterType type, VxCategoryItem category, qint64 page,
                                                           std::optional<qint64> limit) const {
    const std::optional<VxFilterModel> filter = categoryFilter(type, category, page, limit);
    // The genre category has nothing to send, so it returns getShows()'s immediate failure
    // instead.
    if (!filter)
        return getShows(type, category, page, limit);
    const auto request =
        requestDecoded<VxFilterResult>(m_globalQueueClient, Vx2Request::filter(*filter)).map(&showsFrom);
    // The future's body subscribes to the request and resolves its promise with the delivered list
    // or the failure.
    return platform::Future<QList<VxShow>>([request](platform::Promise<QList<VxShow>> promise) {
        // Nobody cancels it: the answer is kept for whoever subscribes.
        request.subscribe(
            platform::Subscriber<QList<VxShow>>([promise](QList<VxShow> shows) { promise(std::move(shows)); },
                                                [promise](const platform::Completion &completion) {
                                                    // A completion without an error only ends the
                                                    // stream; the promise has already been given the
                                                    // value.
                                                    if (completion.error)
                                                        promise.fail(*completion.error);
                                                },
                                                std::make_shared<platform::Subscription>()));
    });
}

platform::Publisher<QList<VxSeason>> Vx2Service::getSeries(const QString &showID, qint64 page) const {
    // Seasons come as a filtered page, and records VxSeason refuses are dropped.
    return this->page(VxFilterModel::seasonFilter(showID, page, std::nullopt)).map(&validItemsFrom<VxSeason>);
}

platform::Publisher<QList<VxEpisode>> Vx2Service::getEpisodes(const QString &seasonID) const {
    // Episodes are asked for like seasons: type "season" with the season as parent, always page 1.
    return page(VxFilterModel::seasonFilter(seasonID, 1, std::nullopt)).map(&validItemsFrom<VxEpisode>);
}

platform::Publisher<VxVideoStreams> Vx2Service::getStreams(const QString &mediaID) const {
    // Streams go through the stream pipeline, which also accepts a bare array body, on the
    // main-delivery client.
    return requestVideoStreams(m_apiClient, Vx2Request::getStream(mediaID));
}

platform::Publisher<QList<VxShow>> Vx2Service::getCSFDShows(const QStringList &csfdIDs, VxFilterType type, qint64 page,
                                                            std::optional<VxFilterSort> sort) const {
    // Read on the pool, however long the answer, and delivered on the main thread as before.
    return showsOnGlobalQueue(VxFilterModel::csfdFillter(csfdIDs, type, page, sort, std::nullopt))
        .receiveOn(platform::mainScheduler());
}

// Goes through search(), so its shows are also built and delivered on the pool.
platform::Publisher<QList<VxShow>> Vx2Service::getCastShows(const QString &name, qint64 page) const {
    return search(VxFilterModel::cast(name, page));
}

platform::Publisher<QList<VxShow>> Vx2Service::search(const VxFilterModel &model) const {
    return showsOnGlobalQueue(model);
}

platform::Publisher<QList<VxShow>> Vx2Service::getMedia(const QStringList &ids, VxFilterType type, qint64 page,
                                                        std::optional<VxFilterSort> sort) const {
    // The limit is the number of ids, so a single page holds them all.
    return showsOnGlobalQueue(VxFilterModel::mirelIDsFilter(ids, type, page, sort, ids.size()));
}

platform::Publisher<VxFilterResult> Vx2Service::genre(VxGenere genre, VxFilterType type, qint64 page) const {
    // Passes 30 as the page size, ahead of the page number.
    return this->page(VxFilterModel::genere(genre, type, 30, page));
}

platform::Publisher<VxAZResults> Vx2Service::azSearch(const VxFilterModel &model) const {
    return requestDecoded<VxAZResults>(m_apiClient, Vx2Request::azSearch(model));
}

} // namespace MirelKit
