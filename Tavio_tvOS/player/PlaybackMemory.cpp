#include "Tavio_tvOS/player/PlaybackMemory.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tavio::PlaybackMemory {

namespace {
constexpr int kSettleMs = 1000; // the screen's deferred deletions and frames without its picture
bool releasePending = false;
} // namespace

void limitHeaps() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
#endif
}

void releaseSoon() {
#ifdef __GLIBC__
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || std::exchange(releasePending, true))
        return;
    QTimer::singleShot(kSettleMs, app, [] {
        releasePending = false;
        malloc_trim(0);
    });
#endif
}

} // namespace tavio::PlaybackMemory
