#pragma once

#include "Tavio_tvOS/watch_history/WatchedStoreError.h"

#include <QSqlDatabase>
#include <QVariant>

#include <optional>

namespace tavio::watched_schema {

// Readies a newly opened connection to the "Watched" file. A file that holds tables of another
// program is refused before anything is written to it (an empty file is a new store); then the
// journal is set (WAL, synchronous FULL; not for a read-only file), foreign keys are switched on and
// the schema is brought to the app's version in one transaction.
std::optional<WatchedStoreError> prepare(QSqlDatabase &db, bool readOnly);

// The first value a pragma answers; none (with `error` set) when it fails.
std::optional<QVariant> pragmaValue(const QSqlDatabase &db, const QString &pragma, QString *error);

} // namespace tavio::watched_schema
