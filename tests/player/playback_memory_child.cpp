// What a player's end leaves in the heap, in a process of its own built without the sanitizers
// (they bring a heap of their own): libVLC plays the clip given through the frame path into a sink,
// the player goes, and the hand-back follows. Prints, in KiB of the heap's resident memory, before
// the play, while it plays and right after the player went, and then the hand-back's work under
// the heap's lock (its thread's CPU time, which a busy machine does not stretch) and the heap after it:
// "before=… playing=… gone=… trimCpuUs=… trimWallUs=… after=…". Exits non-zero when a step fails.
#include "Tavio_tvOS/player/PlaybackMemory.h"
#include "Tavio_tvOS/player/VLCVideoSinkBridge.h"
#include "tests/tools/Patience.h"

#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <QVideoSink>

#include <vlc/vlc.h>

#include <atomic>
#include <cstdio>
#include <ctime>

#include <dlfcn.h>

namespace {

std::atomic<qint64> trimCpuNs{-1};
std::atomic<qint64> trimWallNs{-1};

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

int fail(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

} // namespace

// The hand-back's call, timed on its own thread around the C library's.
extern "C" int malloc_trim(size_t pad) noexcept {
    using Trimmer = int (*)(size_t);
    static const auto real = reinterpret_cast<Trimmer>(dlsym(RTLD_NEXT, "malloc_trim"));
    const qint64 wall = nowNs(CLOCK_MONOTONIC);
    const qint64 cpu = nowNs(CLOCK_THREAD_CPUTIME_ID);
    const int released = real ? real(pad) : 0;
    trimCpuNs = nowNs(CLOCK_THREAD_CPUTIME_ID) - cpu;
    trimWallNs = nowNs(CLOCK_MONOTONIC) - wall;
    return released;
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
    {
        tavio::VLCVideoSinkBridge bridge(&owner);
        bridge.attach(player);
        bridge.setMedia(media);
        bridge.setSink(&sink);
        libvlc_media_player_play(player);
        const bool shown = QTest::qWaitFor([&pictures] { return pictures >= 10; }, tavio::test::kPatienceMs);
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
    const qint64 gone = heapKiB();

    if (!QTest::qWaitFor([] { return trimWallNs.load() >= 0; }, tavio::test::kPatienceMs))
        return fail("the memory was not handed back");
    std::printf("before=%lld playing=%lld gone=%lld trimCpuUs=%lld trimWallUs=%lld after=%lld\n", before, playing, gone,
                trimCpuNs.load() / 1000, trimWallNs.load() / 1000, heapKiB());
    libvlc_release(instance);
    return 0;
}
