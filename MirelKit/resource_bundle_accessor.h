#pragma once

#include "MirelKit/RawEnum.h"

#include <QHash>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcMirelKit)

namespace MirelKit {

// A class of the kit's code, by which the kit's bundle could be found beside that code. The bundle is
// compiled into the kit's library, so nothing searches for it and nothing uses this class.
class BundleFinder final {};

// The kit's own bundle of texts ("MirelKit_MirelKit.bundle"), compiled into the library: one table of
// "mirelKit." keys per language it provides (cs, en, sk). Created once per process, on first use.
class KitBundle {
public:
    static const KitBundle &shared();

    // The languages the bundle provides, in its resource folder's order.
    static QStringList localizations();
    // The table the bundle reads for a viewer with these preferred languages: the first language the
    // bundle provides (matched on the language part of each tag, so "cs-CZ" finds cs), else English.
    static QString preferredLocalization(const QStringList &preferredLanguages);
    // A bundle reading the table of one language; shared() reads the viewer's preferred one.
    explicit KitBundle(const QString &localization);

    const QString &localization() const { return m_localization; }
    // The text of `key` in this bundle's table, nullopt when it has none.
    std::optional<QString> text(const QString &key) const;
    // All keys of this bundle's table.
    QStringList keys() const { return m_table.keys(); }

private:
    QString m_localization;
    QHash<QString, QString> m_table;
};

// The kit's text for `key`, or the key itself when the kit has none; a missing text (or one equal to
// its key) prints the hint line "📘❕: Localization MirelKit: "key"="key";" on every lookup.
QString localized(const QString &key);
QString localized(const KitBundle &bundle, const QString &key);

// Enumerations whose cases are looked up as texts: prefix + raw text. A type opts in with a
// specialisation holding `static constexpr QLatin1StringView prefix{"..."}`.
template <class E> struct LocalizedPrefix;

template <class E>
concept LocalizedEnum = RawEnum<E> && requires {
    LocalizedPrefix<E>::prefix;
};

template <LocalizedEnum E> QString localized(E value) {
    return localized(QString(LocalizedPrefix<E>::prefix) + rawValue(value));
}

} // namespace MirelKit
