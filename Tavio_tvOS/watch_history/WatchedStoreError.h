#pragma once

#include <QString>

namespace tavio {

// A failure of the "Watched" store. `description()` is the short text for the console line;
// `fullText()` adds the case and the database's own message.
struct WatchedStoreError {
    enum class Kind {
        NotOpen,       // the store file could not be opened or has no usable schema
        NewerSchema,   // the file was written by a newer version of the app
        Fetch,         // a read failed
        Save,          // a save failed and was rolled back
        Delete,        // a deletion failed and was rolled back
        InvalidRecord, // the record does not belong to this store or is already deleted
        WrongThread,   // called from a thread other than the store's own
        Foreign,       // the file holds another program's tables and is left alone
    };

    Kind kind = Kind::NotOpen;
    QString detail; // the database's message, or what was wrong with the record

    QString description() const;
    QString fullText() const;
    bool operator==(const WatchedStoreError &) const = default;
};

} // namespace tavio
