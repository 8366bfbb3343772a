/*
 * Keeps the app's preferences in one per-user INI file through QSettings, with every access taken
 * under one mutex so calls from several threads never interleave on it. The typed getters all read
 * through value(), which holds the lock only for the read, and then turn what the file gave back
 * into the asked type without the lock. synchronize() both flushes writes and picks up changes
 * other processes made.
 */
#include "platform/UserDefaults.h"

#include <QMetaType>

namespace platform {

UserDefaults::UserDefaults()
    : m_settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tavio"), QStringLiteral("preferences")) {}

UserDefaults &UserDefaults::standard() {
    // A function-local static: built on the first call, with C++ making that first construction
    // happen once even when threads race to it.
    static UserDefaults defaults;
    return defaults;
}

QVariant UserDefaults::value(const QString &key) const {
    QMutexLocker lock(&m_mutex);
    return m_settings.value(key);
}

std::optional<QString> UserDefaults::string(const QString &key) const {
    const QVariant stored = value(key);
    if (!stored.isValid() || !stored.canConvert<QString>())
        return std::nullopt;
    return stored.toString();
}

qint64 UserDefaults::integer(const QString &key) const {
    const QVariant stored = value(key);
    bool ok = false;
    const qint64 number = stored.toLongLong(&ok);
    if (ok)
        return number;
    // "12.7" stored as text: whole part, as a number preference read as an integer would give.
    const double real = stored.toDouble(&ok);
    // The range check keeps the cast defined, as qint64 ends near 9.22e18; a NaN fails both
    // comparisons and so gives 0 as well.
    return ok && real >= -9.2e18 && real <= 9.2e18 ? static_cast<qint64>(real) : 0;
}

double UserDefaults::doubleValue(const QString &key) const {
    bool ok = false;
    const double number = value(key).toDouble(&ok);
    return ok ? number : 0.0;
}

bool UserDefaults::boolean(const QString &key) const {
    const QVariant stored = value(key);
    // Text is read leniently: "  Yes " gives true, "1.5" gives true, while "0.0" and "no" (not a
    // number) give false.
    if (stored.metaType().id() == QMetaType::QString) {
        const QString text = stored.toString().trimmed().toLower();
        if (text == u"true" || text == u"yes")
            return true;
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok && number != 0.0;
    }
    // Values that are not text, such as a bool set earlier in this run, use QVariant's own
    // conversion.
    return stored.toBool();
}

void UserDefaults::setValue(const QString &key, const QVariant &value) {
    QMutexLocker lock(&m_mutex);
    m_settings.setValue(key, value);
}

void UserDefaults::remove(const QString &key) {
    QMutexLocker lock(&m_mutex);
    m_settings.remove(key);
}

bool UserDefaults::contains(const QString &key) const {
    QMutexLocker lock(&m_mutex);
    return m_settings.contains(key);
}

void UserDefaults::synchronize() {
    QMutexLocker lock(&m_mutex);
    m_settings.sync();
}

QString UserDefaults::fileName() const {
    QMutexLocker lock(&m_mutex);
    return m_settings.fileName();
}

} // namespace platform
