#pragma once

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace tavio {

// The app's file logger: one file a day, "Tavio_Log_dd_MM_yyyy.txt" (the date the logger was made),
// in a folder of the viewer's own data that only the viewer can read
// ($XDG_DATA_HOME/Tavio/tavio/logs). Each message is appended on a line of its own after its time.
// Callers never pass secrets: a password, token, key or signed link stays out of the message.
// Only the app's own folder and files are used: a log folder or log file that is a symbolic link
// is refused with a line on the console, and whatever it points at is left untouched.
// Thread-safe.
class Log {
public:
    static constexpr qint64 kMaximumAgeSeconds = 86400;

    // The one logger, made on first use; it creates the day's file.
    static Log &shared();
    // Appends "<time> <message>" to the day's file. Never fails towards the caller.
    static void write(const QString &message);
    // Deletes the log files in the log folder created more than a day ago. Touches nothing but that
    // folder and files named like its own; a failure is logged and ends the pass.
    static void clearOldLogs();
    // The same pass over another folder.
    static void clearOldLogs(const QString &folder);

    // A logger of its own over `folder` (the shared one's is directory()), for tools and tests.
    explicit Log(const QString &folder);
    ~Log();
    // Appends "<time> <message>" to this logger's file.
    void append(const QString &message);

    // The log folder and the file of this logger.
    static QString directory();
    QString file() const { return m_file; }
    // Whether `name` is exactly a log file name: "Tavio_Log_" two digits "_" two digits "_" four
    // digits ".txt".
    static bool isLogFileName(const QString &name);

    // The clock for file names, line times and the age of old files.
    static void setClockForTesting(std::function<QDateTime()> clock);
    static QDateTime now();

    Log(const Log &) = delete;
    Log &operator=(const Log &) = delete;

private:
    // The day's file, opened for appending (made if missing); -1 when it cannot be or is refused.
    int openFile();

    QString m_file;
    // Kept as made and used by nothing: no file handle is held between appends (each opens the day's
    // file), no work goes to the serial queue "Logger" (m_mutex orders the appends) and no date
    // formatter is kept (each time is formatted anew).
    const std::optional<int> m_fileHandle;
    QThreadPool m_queue;
    const std::optional<QString> m_formatter;
    int m_folder = -1; // the log folder, opened without following a link; -1 when refused
    bool m_refusedFile = false;
    QMutex m_mutex;
};

} // namespace tavio
