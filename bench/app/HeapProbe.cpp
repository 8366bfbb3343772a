// Preloaded by bench_app into the app it drives (LD_PRELOAD), never part of the app itself: tells the
// benchmark how many bytes the app's allocator holds in use. On a Unix socket named by
// TAVIO_BENCH_HEAP_SOCKET it answers each connection with one line, "<allocator> <bytes> <collected>":
// jemalloc's own count (stats.allocated, after an epoch) where the program runs on it, else the C
// library heap's (mallinfo2: in-use chunks + mapped blocks). A request "collect" first runs the QML
// engine's garbage collection on the GUI thread and the deletions it defers, so that what is left is
// what the app still holds, not garbage waiting for a collection.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QWindow>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <future>
#include <malloc.h>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using MallCtl = int (*)(const char *, void *, std::size_t *, void *, std::size_t);

// Bytes in use and the allocator that counted them; -1 when it could not be read.
long long bytesInUse(const char **allocator) {
    // Looked up, not linked: the program brings jemalloc or does not.
    if (auto mallctl = reinterpret_cast<MallCtl>(::dlsym(RTLD_DEFAULT, "mallctl"))) {
        *allocator = "jemalloc";
        std::uint64_t epoch = 1;
        std::size_t length = sizeof epoch;
        mallctl("epoch", &epoch, &length, &epoch, length); // refreshes the counts read below
        std::size_t allocated = 0;
        length = sizeof allocated;
        return mallctl("stats.allocated", &allocated, &length, nullptr, 0) == 0 ? static_cast<long long>(allocated)
                                                                                : -1;
    }
    *allocator = "glibc";
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

// Runs the QML engine's collection on the GUI thread, twice (what the first frees may hold the last
// references to more), each followed by the deletions it deferred. False when there is no engine or
// the GUI thread did not get to it within 10 s.
bool collectGarbage() {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> collected = done->get_future();
    QMetaObject::invokeMethod(
        app,
        [done] {
            QQmlEngine *engine = nullptr;
            for (QWindow *window : QGuiApplication::topLevelWindows())
                engine = engine ? engine : qmlEngine(window);
            for (int pass = 0; engine && pass < 2; ++pass) {
                engine->collectGarbage();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            done->set_value(engine != nullptr);
        },
        Qt::QueuedConnection);
    return collected.wait_for(std::chrono::seconds(10)) == std::future_status::ready && collected.get();
}

void answer(int client) {
    char request[32] = {};
    const ssize_t n = ::read(client, request, sizeof request - 1);
    const bool collect = n > 0 && std::strncmp(request, "collect", 7) == 0;
    const bool collected = collect && collectGarbage();
    const char *allocator = "";
    const long long bytes = bytesInUse(&allocator);
    char line[96];
    const int length = std::snprintf(line, sizeof line, "%s %lld %d\n", allocator, bytes, collected ? 1 : 0);
    if (length > 0 && ::write(client, line, std::size_t(length)) < 0)
        std::perror("heap probe");
}

void serve(int listener) {
    for (;;) {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        answer(client);
        ::close(client);
    }
}

__attribute__((constructor)) void startHeapProbe() {
    const char *path = std::getenv("TAVIO_BENCH_HEAP_SOCKET");
    sockaddr_un address{};
    if (!path || !*path || std::strlen(path) >= sizeof address.sun_path)
        return;
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener, 4) != 0) {
        std::perror("heap probe");
        if (listener >= 0)
            ::close(listener);
        return;
    }
    ::unsetenv("TAVIO_BENCH_HEAP_SOCKET"); // programs the app starts do not answer in its place
    std::thread(serve, listener).detach();
}

} // namespace
