/*
 * Answers in memory the same question that a store query asks. The store uses it to merge in
 * records whose rows are not yet written, and live queries use it to decide whether a changed
 * record still belongs in their list.
 */
#include "Tavio_tvOS/watch_history/WatchedFetchRequest.h"

#include "Tavio_tvOS/watch_history/WatchedSeasonData.h"
#include "Tavio_tvOS/watch_history/WatchedShowData.h"

namespace tavio {

bool WatchedFetchSpec::matches(const WatchedEntity &record) const {
    // A deleted record never matches, whatever the predicate.
    if (record.kind() != entity || record.isDeleted())
        return false;
    switch (predicate) {
    case Predicate::None:
        return true;
    case Predicate::IdEquals:
        return record.id() == argument;
    case Predicate::TypeEquals:
        // Only shows have a type; for any other kind the answer is false, as the store returns an
        // empty list for that combination.
        return entity == WatchedEntity::Kind::Show && static_cast<const WatchedShowData &>(record).type() == argument;
    case Predicate::ShowIdEquals: {
        if (entity != WatchedEntity::Kind::Season)
            return false;
        // show() may read the owning show's row from the store, so this check can touch the file.
        const auto show = static_cast<const WatchedSeasonData &>(record).show();
        return show && show->id() == argument;
    }
    }
    return false;
}

} // namespace tavio
