/*
 * Implements the date, duration, query and language helpers as free functions. The only state
 * among them is the language table, which is read once, on the first call, and kept for the life
 * of the process.
 */
#include "Tavio_tvOS/core/Formatting.h"

#include "platform/Json.h"

#include <QFile>
#include <QLocale>
#include <QMap>
#include <QUrlQuery>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tavio {

QString toTime(const QDateTime &date) {
    return date.toLocalTime().toString(u"HH':'mm"_s);
}

QString toDateString(const QDateTime &date) {
    return date.toLocalTime().toString(u"yyyy'-'MM'-'dd"_s);
}

std::optional<QString> formatedString(double seconds) {
    if (!std::isfinite(seconds))
        return std::nullopt;
    const bool negative = seconds < 0;
    // Whole seconds are floored from the magnitude and the sign is added back at the end, so
    // -3725.9 gives a total of 3725: 3725 / 3600 = 1 h, 3725 % 3600 / 60 = 2 m, 3725 % 60 = 5 s,
    // giving "-1h 2m 5s".
    const qint64 total = qint64(std::floor(std::fabs(seconds)));
    const double magnitude = std::fabs(seconds);
    QString text;
    if (magnitude >= 3600)
        text = u"%1h %2m %3s"_s.arg(total / 3600).arg(total % 3600 / 60).arg(total % 60);
    else if (magnitude >= 60)
        text = u"%1m %2s"_s.arg(total / 60).arg(total % 60);
    else
        text = u"%1s"_s.arg(total);
    return negative ? u"-"_s + text : text;
}

std::optional<QHash<QString, QString>> queryParameters(const QUrl &url) {
    if (!url.isValid() || !url.hasQuery())
        return std::nullopt;
    QHash<QString, QString> parameters;
    // The query is split while it is still percent-encoded, so an encoded '&' or '=' inside a name
    // or value never splits it; each part is decoded only after that.
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString &item : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = item.indexOf(u'=');
        const QString name = QUrl::fromPercentEncoding(item.left(equals < 0 ? item.size() : equals).toUtf8());
        if (equals < 0)
            parameters.remove(name);
        else
            parameters.insert(name, QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8()));
    }
    return parameters;
}

std::optional<QString> iso639_2LanguageCode(const QLocale &locale) {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> result;
        QFile file(u":/Tavio_tvOS/iso639_1_to_iso639_2.json"_s);
        // A missing or undecodable table leaves the map empty for the rest of the process, so
        // every later lookup yields none.
        if (!file.open(QIODevice::ReadOnly))
            return result;
        const auto decoded = platform::decodeJson<QMap<QString, QString>>(file.readAll());
        if (!decoded.ok())
            return result;
        for (auto it = decoded.value().cbegin(); it != decoded.value().cend(); ++it)
            result.insert(it.key(), it.value());
        return result;
    }();
    // The C locale has no language of its own, so it yields none before any code is looked up.
    if (locale.language() == QLocale::C)
        return std::nullopt;
    const QString code = QLocale::languageToCode(locale.language(), QLocale::ISO639Part1);
    if (code.isEmpty())
        return std::nullopt;
    const auto it = table.constFind(code);
    return it == table.cend() ? std::nullopt : std::optional(*it);
}

} // namespace tavio
