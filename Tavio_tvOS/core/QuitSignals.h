#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace tavio {

// Turns SIGINT (Ctrl+C), SIGTERM (the system's stop) and SIGHUP (the terminal or the session gone)
// into an orderly quit: the handler only writes the signal's number to a pipe, which is all it may
// safely do; the main loop reads it and quits, so the application's own quit path (the player
// stopped and its position saved, the history's writes waited for) runs as for a closed window.
// From the first quit signal on, the signals have their default disposition again: a second one
// ends the process at once. SIGINT and SIGHUP that were ignored at start (nohup) stay ignored.
// One at a time; the handlers are the default ones again once it is destroyed. The pipe stays
// open for the life of the process.
class QuitSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    // Whether the handlers are in place (a pipe could be made, no other instance has them).
    bool isInstalled() const { return m_notifier != nullptr; }

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace tavio
