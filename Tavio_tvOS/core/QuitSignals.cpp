#include "Tavio_tvOS/core/QuitSignals.h"

#include "Tavio_tvOS/core/CoreLog.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tavio {

namespace {

constexpr std::array kQuitSignals{SIGINT, SIGTERM, SIGHUP};

// The pipe's ends, shared with the handler; -1 while no instance has them.
volatile sig_atomic_t g_writeEnd = -1;
int g_readEnd = -1;

// Runs in whatever thread the signal lands on, between any two instructions: write() and errno only.
extern "C" void onQuitSignal(int signal) {
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    if (g_writeEnd >= 0)
        (void)::write(g_writeEnd, &number, 1); // a full pipe already holds a quit
    errno = savedErrno;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent) {
    if (g_readEnd >= 0)
        return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcCore) << "No pipe for the quit signals; they end the app at once:" << qt_error_string(errno);
        return;
    }
    g_readEnd = fds[0];
    g_writeEnd = fds[1];
    m_notifier = new QSocketNotifier(g_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readSignals);

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kQuitSignals)
        ::sigaction(signal, &action, nullptr);
}

QuitSignals::~QuitSignals() {
    if (!m_notifier)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : kQuitSignals)
        ::sigaction(signal, &action, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    const int writeEnd = g_writeEnd;
    g_writeEnd = -1;
    ::close(writeEnd);
    ::close(g_readEnd);
    g_readEnd = -1;
}

void QuitSignals::readSignals() {
    unsigned char numbers[16];
    ssize_t n = 0;
    while ((n = ::read(g_readEnd, numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            qCInfo(lcCore).noquote() << QStringLiteral("Quitting on signal %1").arg(numbers[i]);
    }
    QCoreApplication::quit();
}

} // namespace tavio
