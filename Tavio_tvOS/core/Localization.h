#pragma once

#include "Tavio_tvOS/core/Resource.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavio {

// The app's string table for one language (en, cs, sk), compiled into the program.
class StringTable {
public:
    // The languages the app has tables for.
    static QStringList localizations();
    // The keys of the app's own texts beside Resource::Text's, which the screens name directly: what
    // the settings' confirmations say. Every table holds them.
    static QStringList screenKeys();
    // The table of the device language: the viewer's first preferred language when it is cs, en or
    // sk, else en.
    static const StringTable &shared();
    // Makes shared() read this language's table from now on (tests, and a box set up for one
    // language); an empty text goes back to the device language.
    static void setLocalization(const QString &localization);

    explicit StringTable(const QString &localization);

    const QString &localization() const { return m_localization; }
    std::optional<QString> text(const QString &key) const;
    QStringList keys() const { return m_table.keys(); }

private:
    QString m_localization;
    QHash<QString, QString> m_table;
};

// The text of `key` in the app's table, or the key itself. When the table has no entry for the key it
// prints the line
//   📘❕: Localization missing: "key"="key";
QString localized(const QString &key);
// localized(prefix + key of `text`).
QString localized(Resource::Text text);
// The table's text of a key the interface names directly: no prefix, no missing-key line; the key
// itself when the table has no entry.
QString sharedText(const QString &key);
QString sharedText(Resource::Text text);

} // namespace tavio
