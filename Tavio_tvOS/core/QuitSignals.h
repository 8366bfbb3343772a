#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace tavio {

// Turns SIGINT (Ctrl+C), SIGTERM (the system's stop) and SIGHUP (the terminal or the session gone)
// into an orderly quit: the handler only writes the signal's number to a pipe, which is all it may
// safely do; the main loop reads it and quits, so the application's own quit path (the player
// stopped and its position saved, the history's writes waited for) runs as for a closed window.
// While that quit runs, a further SIGHUP or SIGTERM joins it: a closing terminal sends its
// foreground job two hang-ups, a session's stop a SIGTERM and a hang-up, and none of them may cut
// the quit short (a quit whose history hangs ends at its own bound). Only Ctrl+C pressed again (a
// SIGINT after the quit began) ends the process at once, by the signal's default action. SIGINT and
// SIGHUP that were ignored at start (nohup) stay ignored. One at a time; the handlers are the default
// ones again once it is destroyed, unless a quit began: then the hang-ups and stops that follow
// still join it until the process ends. The pipe stays open for the life of the process.
class QuitSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    // Whether the handlers are in place (a pipe could be made, no other instance has them).
    bool isInstalled() const { return m_notifier != nullptr; }

    // The process's exit status after the quit: the loop's own, or 1 when the loop ended with success
    // but a save handed to the watch history is not in its file, so that a script or a service
    // manager sees the loss.
    static int exitStatus(int loopStatus, bool saveLost);

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace tavio
