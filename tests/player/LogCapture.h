/*
 * Gathers messages of the "tavio.player" category by swapping in a process-wide Qt message handler
 * for its lifetime and putting the earlier one back on destruction; every message, of any
 * category, is still passed on to that earlier handler.
 */
#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

namespace playertest {

// Collects the player's console lines (category "tavio.player") while it exists; they still print.
class LogCapture {
public:
    LogCapture() {
        s_current = this;
        // s_current is set first, so a message arriving as soon as the handler is installed
        // already has a capture to land in.
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const {
        // Returns a copy taken under the lock, since the handler may append from other threads.
        QMutexLocker locker(&m_mutex);
        return m_lines;
    }
    int count(const QString &line) const { return int(lines().count(line)); }
    int countStartingWith(const QString &prefix) const {
        int n = 0;
        for (const QString &line : lines())
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (LogCapture *self = s_current) {
            if (qstrcmp(context.category, "tavio.player") == 0) {
                QMutexLocker locker(&self->m_mutex);
                self->m_lines.append(message);
            }
            if (self->m_previous)
                self->m_previous(type, context, message);
        }
    }

    static inline LogCapture *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

} // namespace playertest
