#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace tavio {

// The elements without repetitions, in their order of appearance (the first of equal ones stays).
template <class T> QList<T> uniques(const QList<T> &list) {
    QList<T> result;
    QSet<T> seen;
    for (const T &element : list) {
        if (!seen.contains(element)) {
            seen.insert(element);
            result.append(element);
        }
    }
    return result;
}

// Keeps an element unless `includeElement(element, kept)` holds for an element already kept; the
// first of each group stays, the order is kept.
template <class Sequence, class Predicate> auto filterDuplicates(const Sequence &sequence, Predicate includeElement) {
    QList<typename Sequence::value_type> result;
    for (const auto &candidate : sequence) {
        bool duplicate = false;
        for (const auto &kept : std::as_const(result))
            duplicate = includeElement(candidate, kept) || duplicate;
        if (!duplicate)
            result.append(candidate);
    }
    return result;
}

// "HH:mm" in the device's time zone.
QString toTime(const QDateTime &date);
// "yyyy-MM-dd" in the device's time zone (the calendar year).
QString toDateString(const QDateTime &date);
// A duration in seconds as "59s", "1m 0s" or "1h 0m 5s": seconds alone below a minute, minutes and
// seconds below an hour, hours, minutes and seconds from an hour up. Negative durations carry a
// minus sign; none for a number that is not finite.
std::optional<QString> formatedString(double seconds);

// The URL's query as a dictionary: a later item of a name replaces an earlier one, an item without a
// value removes its name. None when the URL has no query.
std::optional<QHash<QString, QString>> queryParameters(const QUrl &url);
// The three-letter ISO 639-2 code of a locale's language ("cs" → "ces"); none when the language has
// no two-letter code or is not in the app's table.
std::optional<QString> iso639_2LanguageCode(const QLocale &locale);

} // namespace tavio
