/*
 * Builds an Update from an optional name and counts, and hands it out as a pointer to const with
 * its fields filled.
 */
#include "fanart_client/Music.h"

namespace FanArtKit {

std::shared_ptr<const Update> Update::create(std::optional<QString> name, std::optional<qint64> newImages,
                                             std::optional<qint64> totalImages) {
    std::shared_ptr<Update> update(new Update);
    update->m_name = std::move(name);
    update->m_newImages = newImages;
    update->m_totalImages = totalImages;
    return update;
}

} // namespace FanArtKit
