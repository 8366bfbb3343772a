#include "Tavio_tvOS/player/PlaybackMemory.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <cstddef>

#ifdef __GLIBC__
#include <dlfcn.h>
#include <malloc.h>
#endif

namespace tavio::PlaybackMemory {

#ifdef __GLIBC__
namespace {

// How long the viewer presses nothing, once a player went, before its memory goes back: also time
// for the screen's deferred deletions and frames without its picture.
constexpr int kQuietMs = 3000;

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

// jemalloc's control call where the process runs on jemalloc; null on any other heap. Told by its
// answer, not by the name alone: a program may define a stand-in of its own (the benchmarks and the
// test child time the hand-back through one) with no jemalloc behind it. jemalloc makes its control
// tables on this first call.
using Control = int (*)(const char *, void *, std::size_t *, void *, std::size_t);
Control jemallocControl() {
    static const Control control = []() -> Control {
        const auto found = reinterpret_cast<Control>(dlsym(RTLD_DEFAULT, "mallctl"));
        unsigned arenas = 0;
        std::size_t size = sizeof arenas;
        return found && found("arenas.narenas", &arenas, &size, nullptr, 0) == 0 ? found : nullptr;
    }();
    return control;
}

// Hands freed memory back to the system. jemalloc: every arena's unused pages at once (its own
// thread would within a second anyway), each arena locked only while its own are given back. The C
// library: a walk of its one heap under the heap's lock.
void handBack() {
    if (const Control control = jemallocControl())
        control("arena.4096.purge", nullptr, nullptr, nullptr, 0); // 4096: every arena
    else
        malloc_trim(0);
}

// On the C library's heap: blocks from this size up get pages of their own, which go back to the
// system as each is freed: pictures (a 360p one is 337.5 KiB, a 1080p one 3 MiB) and the decoder's
// buffers. Set, the size also stays put; the C library would otherwise raise it to the largest block
// freed (up to 32 MiB), and from then on every picture would come from the heap and stay in it once
// freed. The cost: each picture is new pages, whose first touch the frame path pays (760 minor page
// faults a 1080p picture against about 135 on jemalloc).
constexpr int kOwnPagesFrom = 256 * 1024;

// Waits for the viewer to be still, then hands freed memory back on a worker thread and goes. On
// jemalloc little is left by then, and each arena is locked only while its own pages go back. On the
// C library's heap that walks the whole heap under its lock, and with one heap every allocating
// thread waits meanwhile, the GUI thread and the one reading the display's events too; the pictures
// are not in the heap, so what is left to walk is small blocks. A viewer who presses on past the player holds it off,
// and a next play started meanwhile drops it (playerMade()).
class PendingRelease final : public QObject {
public:
    explicit PendingRelease(QCoreApplication *app) : QObject(app) {
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(kQuietMs);
        connect(&m_quiet, &QTimer::timeout, this, [this] {
            QThreadPool::globalInstance()->start([] { handBack(); });
            deleteLater();
        });
        app->installEventFilter(this);
        m_quiet.start();
    }
    void restart() { m_quiet.start(); }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (isInput(event->type()))
            m_quiet.start();
        return false;
    }

private:
    QTimer m_quiet;
};

QPointer<PendingRelease> pending;

} // namespace
#endif

void limitHeaps() {
#ifdef __GLIBC__
    // jemalloc's options are built into the program; asking whether it is there makes its control
    // tables, here while the process is small rather than in the first hand-back.
    if (jemallocControl())
        return;
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, kOwnPagesFrom);
#endif
}

void releaseSoon() {
#ifdef __GLIBC__
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (pending)
        pending->restart();
    else
        pending = new PendingRelease(app);
#endif
}

void playerMade() {
#ifdef __GLIBC__
    delete pending.data();
#endif
}

bool releasePending() {
#ifdef __GLIBC__
    return !pending.isNull();
#else
    return false;
#endif
}

} // namespace tavio::PlaybackMemory
