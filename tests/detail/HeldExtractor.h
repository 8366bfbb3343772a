#pragma once

// The fake extractor's "hold" runs (data/fake-yt-dlp): where they report their process ids and wait
// for the release of their answer, with that environment set for the fake while this object lives
// and unset however the test ends. A run reports its own id, then "child <id>" for the child it
// started and "kept <id>", "detached <id>", "alone <id>" and "moved <id>" for the helpers that would
// outlive it (one left in its process group, one in a session of its own, and two without the
// environment it was given, in a session and a process group of their own), all at once, and
// "answered" once let go.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>

namespace detailtest {

class HeldExtractor {
public:
    HeldExtractor() {
        qputenv("TAVIO_FAKE_YTDLP_PIDS", reportsPath().toUtf8());
        qputenv("TAVIO_FAKE_YTDLP_RELEASE", releasePath().toUtf8());
    }
    ~HeldExtractor() {
        qunsetenv("TAVIO_FAKE_YTDLP_PIDS");
        qunsetenv("TAVIO_FAKE_YTDLP_RELEASE");
    }
    HeldExtractor(const HeldExtractor &) = delete;
    HeldExtractor &operator=(const HeldExtractor &) = delete;

    QByteArray reported() const {
        QFile file(reportsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The run's own process id and its child's, once both are reported.
    std::optional<QPair<qint64, qint64>> processes() const {
        const QList<QByteArray> lines = reported().split('\n');
        if (lines.size() < 2 || !lines.at(1).startsWith("child "))
            return std::nullopt;
        return qMakePair(lines.at(0).toLongLong(), lines.at(1).mid(6).toLongLong());
    }
    // The helpers that would outlive the run, once reported (with its own id and its child's).
    QList<qint64> helpers() const {
        static const QList<QByteArray> kinds = {"kept", "detached", "alone", "moved"};
        QList<qint64> pids;
        for (const QByteArray &line : reported().split('\n')) {
            const qsizetype space = line.indexOf(' ');
            if (space > 0 && kinds.contains(line.left(space)))
                pids.append(line.mid(space + 1).toLongLong());
        }
        return pids;
    }
    bool answered() const { return reported().contains("answered"); }
    // Lets a run that still waits answer.
    bool release() const {
        QFile file(releasePath());
        return file.open(QIODevice::WriteOnly);
    }

    // A process has ended: gone, or a zombie that nobody reaps (an orphan under an init that does not).
    static bool ended(qint64 pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
    }
    // A process has ended and was reaped: no trace of it is left.
    static bool reaped(qint64 pid) { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }
    // The name of the program a process runs: a forked shell's until its child has started its own.
    static QByteArray program(qint64 pid) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        return comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
    }

    // The environment a process was started with, as the system keeps it ("NAME=value\0..."); empty
    // for one started without any.
    static QByteArray environment(qint64 pid) {
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        return environ.open(QIODevice::ReadOnly) ? environ.readAll() : QByteArray("unreadable");
    }

    // The descriptors a process holds, by number.
    static QList<int> descriptors(qint64 pid) {
        QList<int> fds;
        const QStringList entries =
            QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &entry : entries)
            fds.append(entry.toInt());
        std::sort(fds.begin(), fds.end());
        return fds;
    }

private:
    QString reportsPath() const { return m_dir.filePath(QStringLiteral("reports.txt")); }
    QString releasePath() const { return m_dir.filePath(QStringLiteral("release")); }

    QTemporaryDir m_dir;
};

} // namespace detailtest
