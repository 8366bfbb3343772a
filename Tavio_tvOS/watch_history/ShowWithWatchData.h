#pragma once

#include "MirelKit/VxShow.h"
#include "Tavio_tvOS/watch_history/WatchedShowData.h"

#include <memory>

namespace tavio {

// A catalogue title with its watch record, when it has one.
struct ShowWithWatchData {
    MirelKit::VxShow show;
    std::shared_ptr<WatchedShowData> watchedData;

    // Titles compare as catalogue items (by id); records by identity, never by content.
    friend bool operator==(const ShowWithWatchData &a, const ShowWithWatchData &b) {
        return a.show == b.show && a.watchedData == b.watchedData;
    }
};

} // namespace tavio
