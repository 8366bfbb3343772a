#include "Tavio_tvOS/core/QuitSignals.h"

#include "Tavio_tvOS/core/CoreLog.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tavio {

namespace {

constexpr std::array kQuitSignals{SIGINT, SIGTERM, SIGHUP};

// The pipe's ends, made once and open for the rest of the process: a handler that runs on another
// thread while an instance goes may still write to it, and must never reach a descriptor that
// something else has been given since.
volatile sig_atomic_t g_writeEnd = -1;
int g_readEnd = -1;
// Which of kQuitSignals carry our handler, one bit each.
volatile sig_atomic_t g_taken = 0;
bool g_inUse = false; // an instance has them
// Set by the first quit signal; the ones that follow join that quit.
std::atomic<bool> g_quitBegun{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read and written in a signal handler");

sig_atomic_t bitOf(int signal) {
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
        if (kQuitSignals[i] == signal)
            return sig_atomic_t(1) << i;
    }
    return 0;
}

// Gives `which` (bits of kQuitSignals), those of them we took, their default disposition again.
// sigaction() may be called from a handler.
void putBackDefaults(sig_atomic_t which) {
    const sig_atomic_t taken = g_taken;
    g_taken = taken & ~which;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
        if (taken & which & (1 << i))
            ::sigaction(kQuitSignals[i], &action, nullptr);
    }
}

// Runs in whatever thread the signal lands on, between any two instructions: only calls that are
// safe there. The first quit signal starts the orderly quit, and from then on SIGINT has its default
// action: Ctrl+C pressed again ends the process at once, so that a quit that hangs can always be
// ended. A hang-up or a stop that follows is not someone insisting (a closing terminal hangs up its
// job twice, a session's stop sends SIGTERM then SIGHUP): it joins the quit in progress.
extern "C" void onQuitSignal(int signal) {
    const int savedErrno = errno;
    if (!g_quitBegun.exchange(true)) {
        putBackDefaults(bitOf(SIGINT));
        const unsigned char number = static_cast<unsigned char>(signal);
        if (g_writeEnd >= 0)
            (void)::write(g_writeEnd, &number, 1); // a full pipe already holds a quit
    }
    errno = savedErrno;
}

// Reads what the pipe holds; false once it is empty.
bool drain(unsigned char *numbers, std::size_t size, ssize_t *n) {
    *n = ::read(g_readEnd, numbers, size);
    return *n > 0;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent) {
    if (g_inUse)
        return;
    if (g_readEnd < 0) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            qCWarning(lcCore) << "No pipe for the quit signals; they end the app at once:" << qt_error_string(errno);
            return;
        }
        g_readEnd = fds[0];
        g_writeEnd = fds[1];
    }
    // What an earlier instance left unread is not a quit of this one.
    unsigned char stale[16];
    ssize_t n = 0;
    while (drain(stale, sizeof stale, &n)) {
    }
    g_quitBegun = false;
    g_inUse = true;
    m_notifier = new QSocketNotifier(g_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readSignals);

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    // One quit signal at a time in this thread: the first one's handler ends before a second looks.
    sigemptyset(&action.sa_mask);
    for (const int signal : kQuitSignals)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    sig_atomic_t taken = 0;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
        const int signal = kQuitSignals[i];
        // A terminal's signals that were ignored at start (nohup, a job started in the background)
        // stay ignored; the system's stop always quits in order.
        struct sigaction inherited {};
        if (signal != SIGTERM && ::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
            continue;
        taken |= 1 << i;
        g_taken = taken; // before the handler can run: it puts back what it finds here
        ::sigaction(signal, &action, nullptr);
    }
}

QuitSignals::~QuitSignals() {
    if (!m_notifier)
        return;
    // Once a quit began, the hang-ups and stops that follow join it until the process ends.
    if (!g_quitBegun)
        putBackDefaults(~sig_atomic_t(0));
    delete m_notifier;
    m_notifier = nullptr;
    g_inUse = false;
}

void QuitSignals::readSignals() {
    unsigned char numbers[16];
    ssize_t n = 0;
    while (drain(numbers, sizeof numbers, &n)) {
        for (ssize_t i = 0; i < n; ++i)
            qCInfo(lcCore).noquote() << QStringLiteral("Quitting on signal %1").arg(numbers[i]);
    }
    QCoreApplication::quit();
}

int QuitSignals::exitStatus(int loopStatus, bool saveLost) {
    return loopStatus != 0 ? loopStatus : (saveLost ? 1 : 0);
}

} // namespace tavio
