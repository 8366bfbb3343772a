#pragma once

#include <QDateTime>
#include <QMutex>
#include <QString>

#include <functional>

namespace tavio {

// The app's file logger: one file a day, "Tavio_Log_dd_MM_yyyy.txt" (the date the logger was made),
// in a folder of the viewer's own data that only the viewer can read
// ($XDG_DATA_HOME/Tavio/tavio/logs). Each message is appended on a line of its own after its time.
// Callers never pass secrets: a password, token, key or signed link stays out of the message.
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
    Log();
    void append(const QString &message);

    QString m_file;
    QMutex m_mutex;
};

} // namespace tavio
