#include "bench/TrimStamps.h"

#include "bench/ThreadStamps.h"

#include <cstddef>
#include <cstring>
#include <mutex>

#include <dlfcn.h>

namespace {

std::mutex mutex;
QList<bench::Trim> stamps;
std::function<void()> startHook;

} // namespace

QList<bench::Trim> bench::trims() {
    std::lock_guard lock(mutex);
    return stamps;
}

void bench::onTrimStart(std::function<void()> hook) {
    std::lock_guard lock(mutex);
    startHook = std::move(hook);
}

namespace {

// Calls `handBack` between two stamps.
template <class Call> int stamped(Call handBack) {
    qsizetype index = 0;
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex);
        index = stamps.size();
        stamps.append({bench::nowNs(), 0});
        hook = startHook;
    }
    if (hook)
        hook();
    const int result = handBack();
    const qint64 end = bench::nowNs();
    std::lock_guard lock(mutex);
    stamps[index].end = end;
    return result;
}

} // namespace

// Stand in for the allocators' hand-back calls in this executable (the app's code is linked into it,
// so its calls come here) and call the real ones between two stamps: the C library's malloc_trim, and
// jemalloc's purge of every arena (its other calls pass through unstamped).
extern "C" int malloc_trim(size_t pad) noexcept {
    using Trimmer = int (*)(size_t);
    static const auto real = reinterpret_cast<Trimmer>(dlsym(RTLD_NEXT, "malloc_trim"));
    return stamped([pad] { return real ? real(pad) : 0; });
}

extern "C" int mallctl(const char *name, void *oldp, size_t *oldlenp, void *newp, size_t newlen) noexcept {
    using Control = int (*)(const char *, void *, size_t *, void *, size_t);
    static const auto real = reinterpret_cast<Control>(dlsym(RTLD_NEXT, "mallctl"));
    const auto call = [&] { return real ? real(name, oldp, oldlenp, newp, newlen) : 2 /* ENOENT */; };
    return std::strcmp(name, "arena.4096.purge") == 0 ? stamped(call) : call();
}
