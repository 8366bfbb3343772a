/*
 * Keeps the process-wide libVLC instance behind a mutex and a three-stage flag (none, making,
 * made). prepare hands the making to Qt's global thread pool, while get either makes the instance
 * on the calling thread or waits on a condition variable until a running make finishes. Making
 * passes fixed and extra arguments to libvlc_new, installs a log callback that counts audio-output
 * failures, and, unless the extra arguments choose the audio themselves, plays 20 ms of in-memory
 * silence to learn whether an audio output opens. The outcome is kept in atomics that playsSound
 * and audioOutputFailures read.
 */
#include "Tavio_tvOS/player/VLCInstance.h"

#include "Tavio_tvOS/player/PlayerLogging.h"

#include <QByteArray>
#include <QList>
#include <QThreadPool>

#include <vlc/vlc.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace tavio {

namespace {

// none until the first prepare or get, making while one thread builds the instance, made
// afterwards even when libVLC failed, so a failed start is not retried.
enum class Stage { none, making, made };

// Guards extraArguments, stage and instance; stageChanged wakes the threads waiting in get.
std::mutex mutex;
std::condition_variable stageChanged;
QStringList extraArguments;
Stage stage = Stage::none;
libvlc_instance_t *instance = nullptr;
// Atomic because make writes it on the making thread while playsSound reads it without the mutex.
std::atomic<bool> soundless{false};
std::atomic<int> audioFailures{0};

// libVLC's log, on its threads: only the failure to open an audio output is of interest. Not
// printed: libVLC's own lines say nothing the player does not say itself.
void onLog(void *, int level, const libvlc_log_t *, const char *format, va_list) {
    // Matched on the untranslated format string, so only this exact error message counts.
    if (level == LIBVLC_ERROR && std::strcmp(format, "failed to create audio output") == 0)
        audioFailures.fetch_add(1);
}

// Any audio choice in the extra arguments, including turning audio off, skips the probe, and
// soundless then stays false.
bool choosesAudio(const QStringList &arguments) {
    for (const QString &argument : arguments) {
        if (argument.startsWith(QLatin1String("--aout")) || argument == QLatin1String("-A") ||
            argument == QLatin1String("--no-audio"))
            return true;
    }
    return false;
}

// 20 ms of silence as a WAV file: one block of sound, so one try of the audio output.
QByteArray silence() {
    constexpr quint32 rate = 16000;
    // 16000 / 50 = 320 samples of 2 bytes each, so 640 zero bytes: 20 ms of 16-bit mono sound.
    constexpr quint32 dataBytes = rate / 50 * 2;
    QByteArray wav;
    // Writes the value little-endian in the given number of bytes.
    const auto put = [&wav](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.append(char((value >> (8 * i)) & 0xff));
    };
    wav.append("RIFF");
    // The RIFF size counts what follows this field: the 36 bytes of header after it plus the sound
    // data.
    put(36 + dataBytes, 4);
    wav.append("WAVEfmt ");
    put(16, 4);
    put(1, 2); // PCM
    put(1, 2); // mono
    put(rate, 4);
    // The byte rate, that is 2 bytes per mono sample.
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    wav.append("data");
    put(dataBytes, 4);
    wav.append(QByteArray(dataBytes, '\0'));
    return wav;
}

// Shared by libVLC's read callbacks and the waiting thread: bytes and at are the in-memory stream
// and its read position, and done, guarded by mutex, is set on end or error.
struct Probe {
    QByteArray bytes = silence();
    qsizetype at = 0;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

// Plays the silence through the audio output libVLC picks: true unless opening it failed.
bool audioOutputOpens(libvlc_instance_t *vlc) {
    Probe probe;
    libvlc_media_t *media = libvlc_media_new_callbacks(
        vlc,
        [](void *opaque, void **data, uint64_t *size) {
            auto *p = static_cast<Probe *>(opaque);
            // Opening rewinds, so each time libVLC opens the media it reads from the start; the
            // probe itself becomes the per-stream data.
            p->at = 0;
            *data = p;
            *size = uint64_t(p->bytes.size());
            return 0;
        },
        [](void *data, unsigned char *buffer, size_t length) -> ssize_t {
            auto *p = static_cast<Probe *>(data);
            // Copies what is left up to the requested length; at the end of the data it returns 0,
            // which ends the stream.
            const qsizetype n = std::min<qsizetype>(p->bytes.size() - p->at, qsizetype(length));
            std::memcpy(buffer, p->bytes.constData() + p->at, size_t(n));
            p->at += n;
            return n;
        },
        [](void *data, uint64_t offset) {
            auto *p = static_cast<Probe *>(data);
            // Seeking to exactly the end is allowed; any offset beyond it fails.
            if (offset > uint64_t(p->bytes.size()))
                return -1;
            p->at = qsizetype(offset);
            return 0;
        },
        [](void *) {}, &probe);
    // When the media or player cannot be made, the probe counts as an output that opens, so
    // soundless is left false.
    if (!media)
        return true;
    libvlc_media_add_option(media, ":no-video");
    libvlc_media_player_t *player = libvlc_media_player_new_from_media(media);
    libvlc_media_release(media);
    if (!player)
        return true;
    const auto over = [](const libvlc_event_t *, void *opaque) {
        auto *p = static_cast<Probe *>(opaque);
        std::lock_guard lock(p->mutex);
        p->done = true;
        p->ended.notify_all();
    };
    libvlc_event_manager_t *events = libvlc_media_player_event_manager(player);
    // End and error both wake the waiter, so a failed play does not have to run out the timeout.
    libvlc_event_attach(events, libvlc_MediaPlayerEndReached, over, &probe);
    libvlc_event_attach(events, libvlc_MediaPlayerEncounteredError, over, &probe);
    // The counter is compared before and after, so only failures logged during this probe decide
    // the result.
    const int failuresBefore = audioFailures.load();
    // Waits at most 3 seconds; when play cannot start, nothing is waited for.
    if (libvlc_media_player_play(player) == 0) {
        std::unique_lock lock(probe.mutex);
        probe.ended.wait_for(lock, std::chrono::seconds(3), [&probe] { return probe.done; });
    }
    // Detached before release, so the callbacks no longer reach the probe once it goes out of
    // scope.
    libvlc_event_detach(events, libvlc_MediaPlayerEndReached, over, &probe);
    libvlc_event_detach(events, libvlc_MediaPlayerEncounteredError, over, &probe);
    libvlc_media_player_release(player); // stops and waits for libVLC's threads
    return audioFailures.load() == failuresBefore;
}

libvlc_instance_t *make(const QStringList &extra) {
    // Fixed arguments first, then the extras; argv points into the QByteArrays in arguments, which
    // outlive the libvlc_new call.
    QList<QByteArray> arguments = {"--no-xlib", "--quiet", "--no-video-title-show", "--no-stats"};
    for (const QString &argument : extra)
        arguments.append(argument.toUtf8());
    std::vector<const char *> argv;
    for (const QByteArray &argument : std::as_const(arguments))
        argv.push_back(argument.constData());
    libvlc_instance_t *made = libvlc_new(int(argv.size()), argv.data());
    if (!made) {
        qCCritical(lcPlayer) << "libVLC could not start:" << libvlc_errmsg();
        return nullptr;
    }
    // Installed before the probe, so the probe's audio failure lines reach onLog and are counted.
    libvlc_log_set(made, &onLog, nullptr);
    if (!choosesAudio(extra) && !audioOutputOpens(made)) {
        soundless = true;
        qCWarning(lcPlayer).noquote() << "No audio output could be opened: playing without sound";
    }
    return made;
}

// With the mutex held through `lock`: makes the instance on this thread.
void makeHere(std::unique_lock<std::mutex> &lock) {
    stage = Stage::making;
    const QStringList arguments = extraArguments;
    lock.unlock();
    libvlc_instance_t *made = make(arguments);
    lock.lock();
    instance = made;
    stage = Stage::made;
    // Wakes every thread waiting in get, whether the instance was made or is null.
    stageChanged.notify_all();
}

} // namespace

void VLCInstance::setArguments(const QStringList &arguments) {
    std::lock_guard lock(mutex);
    extraArguments = arguments;
}

// Sets the stage to making under the lock before the worker is queued, so a get called before the
// worker runs waits for it instead of making a second instance.
void VLCInstance::prepare() {
    {
        std::lock_guard lock(mutex);
        if (stage != Stage::none)
            return;
        stage = Stage::making;
    }
    QThreadPool::globalInstance()->start([] {
        std::unique_lock lock(mutex);
        makeHere(lock);
    });
}

libvlc_instance_t *VLCInstance::get() {
    std::unique_lock lock(mutex);
    // Only when nothing was prepared does the calling thread make the instance, blocking for
    // libVLC's start and the probe.
    if (stage == Stage::none)
        makeHere(lock);
    stageChanged.wait(lock, [] { return stage == Stage::made; });
    return instance;
}

// Calls get first so that the probe has finished before soundless is read.
bool VLCInstance::playsSound() {
    get();
    return !soundless;
}

// Does not wait for the instance; it counts only the failures logged so far.
int VLCInstance::audioOutputFailures() {
    return audioFailures.load();
}

} // namespace tavio
