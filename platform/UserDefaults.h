#pragma once

#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <optional>

namespace platform {

// The app's stored preferences, kept under the exact key names the app uses ("layout",
// "NetworkSpeed", ...) in $XDG_CONFIG_HOME/Tavio/preferences.ini.
//
// The INI file keeps scalars as text, so read with the typed getters, which convert the stored text
// back: a double written reads back as the same double after a restart, a bool as the same bool.
// Thread-safe.
class UserDefaults {
public:
    UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    // The one instance the app shares.
    static UserDefaults &standard();

    // The stored value as the file gives it; invalid when absent.
    QVariant value(const QString &key) const;
    // The stored value as text; nullopt when absent or not convertible to text (a list, say).
    std::optional<QString> string(const QString &key) const;
    // The stored value as a number or flag; 0, 0.0 or false when absent or not convertible.
    qint64 integer(const QString &key) const;
    double doubleValue(const QString &key) const;
    bool boolean(const QString &key) const;

    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    bool contains(const QString &key) const;
    // Writes pending changes to disk and reads changes made by other processes.
    void synchronize();

    QString fileName() const;

private:
    mutable QMutex m_mutex;
    QSettings m_settings;
};

} // namespace platform
