#pragma once

// What several benchmarks share: the median of a run's figures, the verdict against an aim, a
// positive whole number from the environment (rounds, seconds, latencies) with its default, a
// process's resident memory, and the machine's load to print beside a figure (a figure taken on a
// busy machine says so).

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <algorithm>

namespace bench {

// The median of a run's figures; `none` when there are none.
template <class T> T median(QList<T> values, T none = T()) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? none : values.at(values.size() / 2);
}

// The benchmark's own verdict against its aim.
inline const char *verdict(bool met) {
    return met ? "met" : "missed";
}

inline int envInt(const char *name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// Resident memory of process `pid` (this one by default) in KiB; -1 when it cannot be read.
// `field` may also be "RssAnon:" (the heaps) or "RssFile:" (mapped files: libraries and plugins).
inline qint64 residentKiB(qint64 pid = 0, const QByteArray &field = "VmRSS:") {
    QFile status(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// "load 3.52/2.10/1.75 on 8 cores": the 1, 5 and 15 minute load averages from /proc/loadavg.
inline QString loadNote() {
    QFile file(QStringLiteral("/proc/loadavg"));
    const QList<QByteArray> fields = file.open(QIODevice::ReadOnly) ? file.readAll().split(' ') : QList<QByteArray>();
    const QString averages = fields.size() >= 3 ? QString::fromLatin1(fields.mid(0, 3).join('/')) : QStringLiteral("?");
    return QStringLiteral("load %1 on %2 cores").arg(averages).arg(QThread::idealThreadCount());
}

} // namespace bench
