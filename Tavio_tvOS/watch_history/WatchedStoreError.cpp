/*
 * Turns a WatchedStoreError into text for messages. One helper maps each Kind to a short
 * camel-case name and another to a one-sentence summary. description() adds the detail in
 * parentheses only when it is set, while fullText() always ends with a Detail part.
 */
#include "Tavio_tvOS/watch_history/WatchedStoreError.h"

namespace tavio {

namespace {

QString kindName(WatchedStoreError::Kind kind) {
    switch (kind) {
    case WatchedStoreError::Kind::NotOpen:
        return QStringLiteral("notOpen");
    case WatchedStoreError::Kind::NewerSchema:
        return QStringLiteral("newerSchema");
    case WatchedStoreError::Kind::Fetch:
        return QStringLiteral("fetch");
    case WatchedStoreError::Kind::Save:
        return QStringLiteral("save");
    case WatchedStoreError::Kind::Delete:
        return QStringLiteral("delete");
    case WatchedStoreError::Kind::InvalidRecord:
        return QStringLiteral("invalidRecord");
    case WatchedStoreError::Kind::WrongThread:
        return QStringLiteral("wrongThread");
    case WatchedStoreError::Kind::Foreign:
        return QStringLiteral("foreign");
    }
    // Every listed kind returns above, so this is reached only for a value that is no enumerator,
    // such as one cast from an integer; it yields an empty name.
    return {};
}

QString summary(WatchedStoreError::Kind kind) {
    switch (kind) {
    case WatchedStoreError::Kind::NotOpen:
        return QStringLiteral("The watch history store is not open.");
    case WatchedStoreError::Kind::NewerSchema:
        return QStringLiteral("The watch history file was written by a newer version of the app.");
    case WatchedStoreError::Kind::Fetch:
        return QStringLiteral("The watch history could not be read.");
    case WatchedStoreError::Kind::Save:
        return QStringLiteral("The watch history could not be saved.");
    case WatchedStoreError::Kind::Delete:
        return QStringLiteral("The watch history could not be deleted.");
    case WatchedStoreError::Kind::InvalidRecord:
        return QStringLiteral("The record is not part of the watch history.");
    case WatchedStoreError::Kind::WrongThread:
        return QStringLiteral("The watch history was used from another thread.");
    case WatchedStoreError::Kind::Foreign:
        return QStringLiteral("The watch history file holds another program's data; it is left untouched.");
    }
    // As in kindName, a value that is no enumerator gets an empty summary.
    return {};
}

} // namespace

QString WatchedStoreError::description() const {
    // Kind Save with detail "disk I/O error" gives "The watch history could not be saved. (disk
    // I/O error)".
    return detail.isEmpty() ? summary(kind) : summary(kind) + QStringLiteral(" (") + detail + QLatin1Char(')');
}

QString WatchedStoreError::fullText() const {
    // Kind Fetch with an empty detail gives "WatchedStoreError.fetch: The watch history could not
    // be read. Detail: none".
    return QStringLiteral("WatchedStoreError.") + kindName(kind) + QStringLiteral(": ") + summary(kind) +
           QStringLiteral(" Detail: ") + (detail.isEmpty() ? QStringLiteral("none") : detail);
}

} // namespace tavio
