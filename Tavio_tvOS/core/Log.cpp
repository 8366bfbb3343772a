#include "Tavio_tvOS/core/Log.h"

#include "Tavio_tvOS/core/CoreLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace tavio {

namespace {

QMutex g_clockMutex;
std::function<QDateTime()> g_clock;

constexpr QFileDevice::Permissions kFolderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool ensureDirectory(const QString &path) {
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, kFolderPermissions);
}

// When the file system keeps no creation time, the last write stands in for it: a log file is only
// ever appended to, so it is no younger than that.
QDateTime createdAt(const QFileInfo &info) {
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.lastModified();
}

} // namespace

QDateTime Log::now() {
    QMutexLocker lock(&g_clockMutex);
    return g_clock ? g_clock() : QDateTime::currentDateTime();
}

void Log::setClockForTesting(std::function<QDateTime()> clock) {
    QMutexLocker lock(&g_clockMutex);
    g_clock = std::move(clock);
}

QString Log::directory() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base + u"/Tavio/tavio/logs"_s;
}

bool Log::isLogFileName(const QString &name) {
    static const QRegularExpression pattern(u"^Tavio_Log_\\d{2}_\\d{2}_\\d{4}\\.txt$"_s);
    return pattern.match(name).hasMatch();
}

Log::Log() {
    const QString folder = directory();
    if (!ensureDirectory(folder))
        qCWarning(lcCore).noquote() << "The log folder cannot be made:" << folder;
    m_file = folder + u'/' + now().toString(u"'Tavio_Log_'dd_MM_yyyy'.txt'"_s);
    QFile file(m_file);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.setPermissions(kFilePermissions);
}

Log &Log::shared() {
    static Log log;
    return log;
}

void Log::write(const QString &message) {
    shared().append(message);
}

void Log::append(const QString &message) {
    const QString line = now().toString(Qt::ISODateWithMs) + u' ' + message + u'\n';
    QMutexLocker lock(&m_mutex);
    QFile file(m_file);
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    if (!existed)
        file.setPermissions(kFilePermissions);
    file.write(line.toUtf8());
}

void Log::clearOldLogs() {
    const QDir folder(directory());
    const QDateTime cutoff = now().addSecs(-kMaximumAgeSeconds);
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!isLogFileName(entry.fileName()) || entry.isSymLink())
            continue;
        const QDateTime created = createdAt(entry);
        if (!created.isValid() || created >= cutoff)
            continue;
        QFile file(entry.filePath());
        if (!file.remove()) {
            write(u"Removing the old log file "_s + entry.fileName() + u" failed: "_s + file.errorString());
            return;
        }
    }
    // The first clean-up of a run also starts the logger, and with it today's file.
    shared();
}

} // namespace tavio
