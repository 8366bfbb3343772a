/*
 * Asks for page 1 of six category rows of one kind of title at construction and keeps each
 * request's publisher by category until a row takes it; take hands one out only for the kind given
 * at construction, and at most once per category.
 */
#include "Tavio_tvOS/browse/HomeRowsPreload.h"

namespace tavio {

HomeRowsPreload::HomeRowsPreload(MirelKit::VxFilterType type) : m_type(type) {
    using MirelKit::VxCategoryItem;
    for (VxCategoryItem category : {VxCategoryItem::trending, VxCategoryItem::popular, VxCategoryItem::mostWatched,
                                    VxCategoryItem::news, VxCategoryItem::lastAdded, VxCategoryItem::dubbed})
        m_pages.insert(int(category), m_service.getShowsNow(type, category, 1, std::nullopt));
}

std::optional<platform::Publisher<QList<MirelKit::VxShow>>> HomeRowsPreload::take(MirelKit::VxFilterType type,
                                                                                  MirelKit::VxCategoryItem category) {
    if (type != m_type)
        return std::nullopt;
    const auto it = m_pages.find(int(category));
    if (it == m_pages.end())
        return std::nullopt;
    std::optional<platform::Publisher<QList<MirelKit::VxShow>>> page(*it);
    // Erased so that a second take for this category returns none.
    m_pages.erase(it);
    return page;
}

} // namespace tavio
