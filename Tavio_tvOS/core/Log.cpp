#include "Tavio_tvOS/core/Log.h"

#include "Tavio_tvOS/core/CoreLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tavio {

namespace {

QMutex g_clockMutex;
std::function<QDateTime()> g_clock;

bool isSymLink(const QString &path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The log folder, made if missing and opened without following a symbolic link, so that neither
// its permissions nor the files written go anywhere else. -1 (with a line) when refused.
int openFolder(const QString &path) {
    if (isSymLink(path)) {
        qCWarning(lcCore).noquote() << "The log folder is a symbolic link; nothing is logged:" << path;
        return -1;
    }
    if (!QDir().mkpath(path)) {
        qCWarning(lcCore).noquote() << "The log folder cannot be made:" << path;
        return -1;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcCore).noquote() << "The log folder cannot be opened:" << path;
        return -1;
    }
    ::fchmod(fd, S_IRWXU); // only the viewer
    return fd;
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

Log::Log(const QString &folder)
    : m_file(folder + u'/' + now().toString(u"'Tavio_Log_'dd_MM_yyyy'.txt'"_s)), m_folder(openFolder(folder)) {
    m_queue.setObjectName(u"Logger"_s);
    m_queue.setMaxThreadCount(1); // serial
    QMutexLocker lock(&m_mutex);
    if (const int fd = openFile(); fd >= 0) // the day's file exists from now on
        ::close(fd);
}

Log::~Log() {
    if (m_folder >= 0)
        ::close(m_folder);
}

Log &Log::shared() {
    static Log log(directory());
    return log;
}

void Log::write(const QString &message) {
    shared().append(message);
}

int Log::openFile() {
    if (m_folder < 0 || m_refusedFile)
        return -1;
    // Never through a symbolic link: the file is the app's own or it is not written.
    const QByteArray name = QFile::encodeName(QFileInfo(m_file).fileName());
    const int fd =
        ::openat(m_folder, name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0 && errno == ELOOP) {
        m_refusedFile = true;
        qCWarning(lcCore).noquote() << "The log file is a symbolic link; nothing is logged:" << m_file;
    }
    return fd;
}

void Log::append(const QString &message) {
    const QByteArray line = (now().toString(Qt::ISODateWithMs) + u' ' + message + u'\n').toUtf8();
    QMutexLocker lock(&m_mutex);
    const int fd = openFile();
    if (fd < 0)
        return;
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(fd, line.constData() + written, size_t(line.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    ::close(fd);
}

void Log::clearOldLogs() {
    clearOldLogs(directory());
    // The first clean-up of a run also starts the logger, and with it today's file.
    shared();
}

void Log::clearOldLogs(const QString &path) {
    if (isSymLink(path)) // not the app's folder: nothing in it is ours to delete
        return;
    const QDir folder(path);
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
}

} // namespace tavio
