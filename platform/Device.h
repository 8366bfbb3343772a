#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// What the app may know about the device it runs on. Safe to call from any thread.
class Device {
public:
    // A random UUID made on first use and kept in the app's data folder
    // ($XDG_DATA_HOME/Tavio/tavio/identifierForVendor), so it stays the same for this installation
    // and user and is never derived from the machine id or the hardware. Upper-case, 36 characters
    // (8-4-4-4-12). nullopt when it can be neither read nor stored.
    static std::optional<QString> identifierForVendor();
    // The hardware model identifier: the machine field of uname(2), e.g. "x86_64" or "aarch64".
    static QString model();
    // The operating system's name and version, e.g. "debian" and "12".
    static QString systemName();
    static QString systemVersion();
    // The viewer's languages, most preferred first, as BCP-47 tags ("cs-CZ", "en"). From the
    // environment variable TAVIO_LANGUAGES (comma-separated) when set, else from the system locale;
    // the C/POSIX locale counts as "en".
    static QStringList preferredLanguages();

    static void setPreferredLanguagesForTesting(const QStringList &languages);
    // Replaces the stored identifier; nullopt makes the device report none.
    static void setIdentifierForVendorForTesting(std::optional<QString> identifier);
    // Forgets the test overrides and the identifier read so far, as after a restart.
    static void resetForTesting();
};

} // namespace platform
