// What a player's end leaves in the heap, in a process of its own built without the sanitizers
// (they bring a heap of their own) and linked with the app's allocator: libVLC plays the clip given
// through the frame path into a sink, the player goes, and the hand-back follows. Prints, in KiB of
// the heap's resident memory, before the play, while it plays and as the hand-back begins (the player
// gone, the viewer still for a while), then the hand-back's work (its thread's CPU time, which a busy
// machine does not stretch) and the heap after it, and the minor page faults a picture of the thread
// that writes the pictures into the frame path's buffers while it plays (the median of spans of five
// pictures shown):
// "before=… playing=… gone=… trimCpuUs=… trimWallUs=… after=… faultsPerPicture=… purged=…", where
// purged is 1 when the hand-back was jemalloc's purge and 0 when it was the C library's walk. Built
// twice: linked with the app's allocator, and on the C library's heap. Exits non-zero when a step
// fails.
#include "Tavio_tvOS/player/PlaybackMemory.h"
#include "Tavio_tvOS/player/VLCVideoSinkBridge.h"
#include "tests/tools/Patience.h"

#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <QVideoSink>

#include <vlc/vlc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <dlfcn.h>
#include <sys/resource.h>

namespace {

std::atomic<qint64> trimCpuNs{-1};
std::atomic<qint64> trimWallNs{-1};
std::atomic<qint64> heapAtHandBack{-1};
std::atomic<int> purged{-1};

qint64 nowNs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

qint64 heapKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

long threadMinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// libVLC asks the frame path for a picture's buffer on the thread that then writes the picture into
// it; that thread's page faults from one ask to the next are the writing of a picture (760 pages at
// 1080p where each picture gets fresh ones). Counted there, and not over the whole process: on a busy
// machine the decoder's own threads fault more, and the sink shows fewer of the pictures written.
std::atomic<int> picturesWritten{0};
std::atomic<long> writerFaults{0};
libvlc_video_lock_cb realLock = nullptr;

void *countedLock(void *opaque, void **planes) {
    thread_local long last = threadMinorFaults();
    const long now = threadMinorFaults();
    writerFaults += now - last;
    last = now;
    ++picturesWritten;
    return realLock(opaque, planes);
}

int fail(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

// Times `handBack` on its own thread, the heap read just before it; `purge` says which kind it is.
template <class Call> auto timed(bool purge, Call handBack) {
    purged = purge ? 1 : 0;
    heapAtHandBack = heapKiB();
    const qint64 wall = nowNs(CLOCK_MONOTONIC);
    const qint64 cpu = nowNs(CLOCK_THREAD_CPUTIME_ID);
    const auto result = handBack();
    trimCpuNs = nowNs(CLOCK_THREAD_CPUTIME_ID) - cpu;
    trimWallNs = nowNs(CLOCK_MONOTONIC) - wall;
    return result;
}

} // namespace

// The hand-back's calls, timed around the allocator's own: the C library's walk of its heap, and
// jemalloc's purge of every arena (its other calls pass through untimed).
extern "C" int malloc_trim(size_t pad) noexcept {
    using Trimmer = int (*)(size_t);
    static const auto real = reinterpret_cast<Trimmer>(dlsym(RTLD_NEXT, "malloc_trim"));
    return timed(false, [pad] { return real ? real(pad) : 0; });
}

extern "C" int mallctl(const char *name, void *oldp, size_t *oldlenp, void *newp, size_t newlen) noexcept {
    using Control = int (*)(const char *, void *, size_t *, void *, size_t);
    static const auto real = reinterpret_cast<Control>(dlsym(RTLD_NEXT, "mallctl"));
    const auto call = [&] { return real ? real(name, oldp, oldlenp, newp, newlen) : 2 /* ENOENT */; };
    return std::strcmp(name, "arena.4096.purge") == 0 ? timed(true, call) : call();
}

// The frame path's callbacks, installed with its lock callback counted.
extern "C" void libvlc_video_set_callbacks(libvlc_media_player_t *player, libvlc_video_lock_cb lock,
                                           libvlc_video_unlock_cb unlock, libvlc_video_display_cb display,
                                           void *opaque) {
    using Install = void (*)(libvlc_media_player_t *, libvlc_video_lock_cb, libvlc_video_unlock_cb,
                             libvlc_video_display_cb, void *);
    static const auto real = reinterpret_cast<Install>(dlsym(RTLD_NEXT, "libvlc_video_set_callbacks"));
    realLock = lock;
    if (real)
        real(player, lock ? &countedLock : nullptr, unlock, display, opaque);
}

int main(int argc, char *argv[]) {
    tavio::PlaybackMemory::limitHeaps();
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return fail("usage: playback_memory_child CLIP");
    const char *arguments[] = {"--no-xlib", "--quiet", "--aout=dummy"};
    libvlc_instance_t *instance = libvlc_new(3, arguments);
    if (!instance)
        return fail("libVLC did not start");
    const qint64 before = heapKiB();

    QObject owner;
    QVideoSink sink;
    int pictures = 0;
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &owner, [&pictures] { ++pictures; });
    libvlc_media_t *media = libvlc_media_new_path(instance, argv[1]);
    libvlc_media_player_t *player = libvlc_media_player_new_from_media(media);
    qint64 playing = -1;
    double faultsPerPicture = -1;
    {
        tavio::VLCVideoSinkBridge bridge(&owner);
        bridge.attach(player);
        bridge.setMedia(media);
        bridge.setSink(&sink);
        libvlc_media_player_play(player);
        // Past the start (the decoder's buffers made), the faults of the pictures that follow, each
        // written through the frame path: the median over spans of a few pictures, so that a burst of
        // the decoder's own (a buffer it grows) does not count as every picture's.
        bool shown = QTest::qWaitFor([&pictures] { return pictures >= 10; }, tavio::test::kPatienceMs);
        QList<double> spans;
        for (int span = 0; shown && span < 6; ++span) {
            const long faultsFrom = writerFaults.load();
            const int writtenFrom = picturesWritten.load();
            const int shownFrom = pictures;
            shown = QTest::qWaitFor([&] { return pictures >= shownFrom + 5; }, tavio::test::kPatienceMs);
            if (shown)
                spans.append(double(writerFaults.load() - faultsFrom) /
                             std::max(1, picturesWritten.load() - writtenFrom));
        }
        if (shown) {
            std::sort(spans.begin(), spans.end());
            faultsPerPicture = spans.at(spans.size() / 2);
        }
        playing = heapKiB();
        libvlc_media_player_release(player); // stops playback and closes the video output
        libvlc_media_release(media);
        if (!shown)
            return fail("no pictures came");
    }
    // The screen's picture goes with it; a delivery still queued finds no frame to hand over.
    QCoreApplication::processEvents();
    sink.setVideoFrame(QVideoFrame());
    tavio::PlaybackMemory::releaseSoon();

    if (!QTest::qWaitFor([] { return trimWallNs.load() >= 0; }, tavio::test::kPatienceMs))
        return fail("the memory was not handed back");
    std::printf("before=%lld playing=%lld gone=%lld trimCpuUs=%lld trimWallUs=%lld after=%lld faultsPerPicture=%.0f "
                "purged=%d\n",
                before, playing, heapAtHandBack.load(), trimCpuNs.load() / 1000, trimWallNs.load() / 1000, heapKiB(),
                faultsPerPicture, purged.load());
    libvlc_release(instance);
    return 0;
}
