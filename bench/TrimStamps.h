#pragma once

// The times the process handed freed heap back to the system (the C library's malloc_trim, or
// jemalloc's purge of every arena), on whatever thread did it, stamped on bench::nowNs()'s clock. A
// benchmark that links TrimStamps.cpp sees every call the app makes, and may have something done as
// each begins.

#include <QList>
#include <QtGlobal>

#include <functional>

namespace bench {

struct Trim {
    qint64 start = 0;
    qint64 end = 0; // 0 while it runs
    double ms() const { return end > 0 ? double(end - start) / 1e6 : -1; }
    // Whether it ran at any time in [from, to].
    bool overlaps(qint64 from, qint64 to) const { return start <= to && (end == 0 || end >= from); }
};

// Every trim so far, in the order they began.
QList<Trim> trims();

// Calls `hook` on the trimming thread as each trim begins, just before the allocator's call (the C
// library's walk of its heap, or jemalloc's purge); an empty one calls nothing. What it refers to must
// outlive every trim begun before it is replaced.
void onTrimStart(std::function<void()> hook);

} // namespace bench
