/*
 * Fetches a cast member's titles page by page from the service and appends each page to the wall.
 * Loading and error state are set on the main thread.
 */
#include "Tavio_tvOS/browse/CastShowsViewModel.h"

#include "platform/Scheduler.h"

#include <QPointer>

namespace tavio {

CastShowsViewModel::CastShowsViewModel(MirelKit::VxCast cast, QObject *parent)
    : ShowWallViewModeling(parent), m_cast(std::move(cast)) {
    // Called from the constructor, so page 1 always uses this class's fetch, even when a subclass
    // overrides it.
    fetch(1);
}

QString CastShowsViewModel::title() const {
    return m_cast.name().value_or(QStringLiteral("Cast shows"));
}

void CastShowsViewModel::fetch(int page) {
    // Without a name nothing is requested and the loading flag is never set.
    if (!m_cast.name())
        return;
    setIsLoading(true);
    QPointer<CastShowsViewModel> weak(this);
    // The page is counted and merged on the main thread, where the screen reads the same fields.
    m_appData->vxService->getCastShows(*m_cast.name(), page)
        .receiveOn(platform::mainScheduler())
        .sink(
            [weak](const platform::Completion &completion) {
                // The QPointer is null once the model has been destroyed, so a late completion or
                // page is ignored.
                if (!weak)
                    return;
                if (completion.error)
                    weak->setError(completion.error);
                weak->setIsLoading(false);
            },
            [weak, page](const QList<MirelKit::VxShow> &shows) {
                if (weak)
                    weak->received(page, shows);
            })
        .store(cancelables);
}

void CastShowsViewModel::received(int page, const QList<MirelKit::VxShow> &shows) {
    // The count advances only when a page arrives, so after a failed page the next fetchNextShows
    // asks for the same page again.
    m_fetchedPages = page;
    appendPage(shows);
}

} // namespace tavio
