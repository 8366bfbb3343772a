#pragma once

#include "MirelKit/Vx2Provider.h"
#include "MirelKit/VxAZResults.h"
#include "MirelKit/VxEpisode.h"
#include "MirelKit/VxFilterModel.h"
#include "MirelKit/VxFilterResult.h"
#include "MirelKit/VxSeason.h"
#include "MirelKit/VxShow.h"
#include "MirelKit/VxVideoStreams.h"

#include "platform/Publisher.h"
#include "platform/Scheduler.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace MirelKit {

// The app's one way into the catalogue: lists of titles, a show's seasons, a season's episodes, a
// title's streams, a genre page and the A-Z counts. Every operation returns a cold publisher that
// sends its request when subscribed (anew for each subscription) and delivers one value or one error.
// The service holds nothing but its HTTP client, so any thread may call it.
//
// getShows(), search() (and so getCastShows()) and getMedia() send their request and deliver their
// result or failure on the global thread pool, where they also build their items; the other
// operations deliver where the HTTP client delivers (the main thread). Callers move to the main
// thread themselves before touching the screen.
class Vx2Service {
public:
    struct Vx2Error {
        enum class Kind { genreShowFilterNotSpecified, getAllWatchedDataFailed, unknownTraktError };
        Kind kind = Kind::genreShowFilterNotSpecified;

        QString description() const;
        bool operator==(const Vx2Error &) const = default;
    };

    Vx2Service() = default;

    const Vx2Provider &apiClient() const { return m_apiClient; }

    // A home-screen category; `genre` has no filter and fails with genreShowFilterNotSpecified
    // without a request. No `limit` sends none.
    platform::Publisher<QList<VxShow>> getShows(VxFilterType type, VxCategoryItem category, qint64 page,
                                                std::optional<qint64> limit) const;
    // getShows() sent at once from the calling thread (from the main thread, the request is on its
    // way before this returns) and kept: every subscriber gets its one answer, on the global pool
    // or, once it is there, at once.
    platform::Publisher<QList<VxShow>> getShowsNow(VxFilterType type, VxCategoryItem category, qint64 page,
                                                   std::optional<qint64> limit) const;
    // A show's seasons; records that are no valid season are left out, the others keep their order.
    platform::Publisher<QList<VxSeason>> getSeries(const QString &showID, qint64 page) const;
    // A season's episodes (first page); records that are no valid episode are left out.
    platform::Publisher<QList<VxEpisode>> getEpisodes(const QString &seasonID) const;
    // A title's streams as the catalogue lists them, unsorted.
    platform::Publisher<VxVideoStreams> getStreams(const QString &mediaID) const;
    // Titles by their ČSFD ids, in the catalogue's order.
    platform::Publisher<QList<VxShow>> getCSFDShows(const QStringList &csfdIDs, VxFilterType type, qint64 page,
                                                    std::optional<VxFilterSort> sort) const;
    // The titles of one cast member, newest first, 100 a page.
    platform::Publisher<QList<VxShow>> getCastShows(const QString &name, qint64 page) const;
    platform::Publisher<QList<VxShow>> search(const VxFilterModel &model) const;
    // Titles by their catalogue ids, in the catalogue's order; the page holds as many as there are ids.
    platform::Publisher<QList<VxShow>> getMedia(const QStringList &ids, VxFilterType type, qint64 page,
                                                std::optional<VxFilterSort> sort) const;
    // One genre's trending titles, 30 a page, as the decoded page.
    platform::Publisher<VxFilterResult> genre(VxGenere genre, VxFilterType type, qint64 page) const;
    platform::Publisher<VxAZResults> azSearch(const VxFilterModel &model) const;

    // A page as items of one kind (VxSeason, VxEpisode), as getSeries() and getEpisodes() deliver it:
    // records the item's checking constructor refuses are left out, the others keep the page's order.
    template <class Item> static QList<Item> validItemsFrom(const VxFilterResult &page) {
        QList<Item> items;
        for (const VxMedia &media : page.data()) {
            if (platform::Result<Item> item = Item::make(media))
                items.append(std::move(item).value());
        }
        return items;
    }

    // The filter a category asks for; none for `genre`.
    static std::optional<VxFilterModel> categoryFilter(VxFilterType type, VxCategoryItem category, qint64 page,
                                                       std::optional<qint64> limit);

private:
    platform::Publisher<QList<VxShow>> showsOnGlobalQueue(const VxFilterModel &filter) const;
    platform::Publisher<VxFilterResult> page(const VxFilterModel &filter) const;

    Vx2Provider m_apiClient;
    // The same client delivering its answers on the global pool: the list requests decode and build
    // their items there, one thread hop fewer than delivering on the main thread and moving on.
    Vx2Provider m_globalQueueClient{{}, &platform::globalScheduler()};
};

} // namespace MirelKit
