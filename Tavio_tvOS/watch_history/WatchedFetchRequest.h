#pragma once

#include "Tavio_tvOS/watch_history/WatchedEntity.h"

#include <QString>

namespace tavio {

// What a fetch asks of the store: the records of one kind, an optional predicate with one text
// argument (always bound as a parameter, never put into the statement), and an optional order.
struct WatchedFetchSpec {
    enum class Predicate {
        None,         // every record of the kind
        IdEquals,     // "id == %@"
        TypeEquals,   // "type == %@" (shows)
        ShowIdEquals, // "show.id == %@" (seasons)
    };

    WatchedEntity::Kind entity = WatchedEntity::Kind::Show;
    Predicate predicate = Predicate::None;
    QString argument;
    bool newestFirst = false; // sorted by last-updated instant, descending

    // Whether an in-memory record satisfies the predicate, as the store would answer.
    bool matches(const WatchedEntity &record) const;
    bool operator==(const WatchedFetchSpec &) const = default;
};

// A fetch request typed by the record class it yields.
template <class Record> struct WatchedFetchRequest : WatchedFetchSpec {
    WatchedFetchRequest() { entity = Record::kKind; }
    WatchedFetchRequest(Predicate p, QString arg, bool newest = false) {
        entity = Record::kKind;
        predicate = p;
        argument = std::move(arg);
        newestFirst = newest;
    }
};

} // namespace tavio
