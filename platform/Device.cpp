/*
 * Answers questions about the running device: a per-installation random identifier, the uname
 * machine field, the system name and version from Qt, and the viewer's language list. The
 * identifier is loaded or made at most once per process under a mutex in a lazily built static. A
 * lock file serialises its creation across processes, and an atomic save writes it. Test overrides
 * live in the same static and are returned before the file, environment or locale is consulted.
 */
#include "platform/Device.h"

#include "platform/Logging.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QLockFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>

#include <sys/utsname.h>

#include <cstring>

namespace platform {

namespace {

struct DeviceState {
    QMutex mutex;
    // The identifier once read or made (or the test's), so the file is read once per run.
    std::optional<std::optional<QString>> identifier;
    std::optional<QStringList> testLanguages;
};

DeviceState &state() {
    static DeviceState s;
    return s;
}

bool isIdentifier(const QString &text) {
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    // Only upper-case hex in 8-4-4-4-12 form passes, so a stored lower-case UUID counts as damaged
    // and is replaced.
    return pattern.match(text).hasMatch();
}

// The app's data folder, the same as QStandardPaths::AppDataLocation for organisation "Tavio" and
// application "tavio", but independent of the names the running executable has set.
QString dataFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/Tavio/tavio");
}

QString readIdentifier(const QString &file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // At most 64 bytes are read, enough for 36 characters and a line end; trimming drops the
    // newline the writer adds.
    return QString::fromLatin1(f.read(64)).trimmed();
}

std::optional<QString> loadOrCreateIdentifier() {
    const QString folder = dataFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        qCWarning(lcPlatform) << "No data folder for the vendor identifier";
        return std::nullopt;
    }
    const QString file = folder + QStringLiteral("/identifierForVendor");
    // Another process of the same installation may be making it at the same moment.
    QLockFile lock(file + QStringLiteral(".lock"));
    // Waits up to five seconds. Once the lock is held, a file made meanwhile by another process is
    // read below rather than replaced.
    if (!lock.tryLock(5000)) {
        qCWarning(lcPlatform) << "Cannot lock" << lock.error();
        return std::nullopt;
    }
    const QString stored = readIdentifier(file);
    if (isIdentifier(stored))
        return stored;
    if (QFile::exists(file))
        qCWarning(lcPlatform) << "The stored vendor identifier is damaged; making a new one";

    // Upper-cased to match isIdentifier(), so the next run reads it back instead of replacing it.
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QSaveFile out(file);
    // QSaveFile writes to a temporary file and renames it on commit, so a reader never sees half
    // an identifier.
    if (!out.open(QIODevice::WriteOnly) || out.write(made.toLatin1() + '\n') < 0 || !out.commit()) {
        qCWarning(lcPlatform) << "Cannot store the vendor identifier:" << out.errorString();
        return std::nullopt;
    }
    return made;
}

} // namespace

std::optional<QString> Device::identifierForVendor() {
    DeviceState &s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.identifier) {
        // A failure is not kept: the next call tries again.
        std::optional<QString> identifier = loadOrCreateIdentifier();
        if (!identifier)
            return std::nullopt;
        s.identifier = std::move(identifier);
    }
    return *s.identifier;
}

QString Device::model() {
    struct utsname info;
    // Zeroed and measured with strnlen, so a machine field that fills its whole array without a
    // terminator is still read within bounds.
    std::memset(&info, 0, sizeof info);
    if (uname(&info) != 0)
        return {};
    return QString::fromLatin1(info.machine, static_cast<qsizetype>(strnlen(info.machine, sizeof info.machine)));
}

QString Device::systemName() {
    return QSysInfo::productType();
}

QString Device::systemVersion() {
    return QSysInfo::productVersion();
}

QStringList Device::preferredLanguages() {
    {
        DeviceState &s = state();
        QMutexLocker lock(&s.mutex);
        if (s.testLanguages)
            return *s.testLanguages;
    }
    const QString fromEnvironment = qEnvironmentVariable("TAVIO_LANGUAGES");
    if (!fromEnvironment.isEmpty()) {
        QStringList languages;
        // " cs-CZ, ,en" gives ["cs-CZ", "en"]; a set variable holding only commas or blanks gives
        // an empty list, not the locale's.
        for (const QString &part : fromEnvironment.split(u',', Qt::SkipEmptyParts)) {
            if (!part.trimmed().isEmpty())
                languages.append(part.trimmed());
        }
        return languages;
    }
    const QLocale system = QLocale::system();
    // The C locale names no language, so English stands in for it.
    if (system.language() == QLocale::C)
        return {QStringLiteral("en")};
    return system.uiLanguages();
}

void Device::setPreferredLanguagesForTesting(const QStringList &languages) {
    DeviceState &s = state();
    QMutexLocker lock(&s.mutex);
    s.testLanguages = languages;
}

void Device::setIdentifierForVendorForTesting(std::optional<QString> identifier) {
    DeviceState &s = state();
    QMutexLocker lock(&s.mutex);
    s.identifier = std::move(identifier);
}

void Device::resetForTesting() {
    DeviceState &s = state();
    QMutexLocker lock(&s.mutex);
    // The next identifier call then reads the file again.
    s.identifier.reset();
    s.testLanguages.reset();
}

} // namespace platform
