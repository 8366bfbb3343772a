#include "bench/TrimStamps.h"

#include "bench/ThreadStamps.h"

#include <cstddef>
#include <mutex>

#include <dlfcn.h>

namespace {

std::mutex mutex;
QList<bench::Trim> stamped;
std::function<void()> startHook;

} // namespace

QList<bench::Trim> bench::trims() {
    std::lock_guard lock(mutex);
    return stamped;
}

void bench::onTrimStart(std::function<void()> hook) {
    std::lock_guard lock(mutex);
    startHook = std::move(hook);
}

// Stands in for the C library's malloc_trim in this executable (the app's code is linked into it, so
// its calls come here) and calls the real one between two stamps.
extern "C" int malloc_trim(size_t pad) noexcept {
    using Trimmer = int (*)(size_t);
    static const auto real = reinterpret_cast<Trimmer>(dlsym(RTLD_NEXT, "malloc_trim"));
    qsizetype index = 0;
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex);
        index = stamped.size();
        stamped.append({bench::nowNs(), 0});
        hook = startHook;
    }
    if (hook)
        hook();
    const int released = real ? real(pad) : 0;
    const qint64 end = bench::nowNs();
    std::lock_guard lock(mutex);
    stamped[index].end = end;
    return released;
}
