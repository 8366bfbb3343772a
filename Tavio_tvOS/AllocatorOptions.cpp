// jemalloc's options, read as it starts, in every program linked with it (cmake/TavioAllocator.cmake):
// here beside main(), outside the app's library, as they are the whole process's.
// A freed page is given back to the system within a second (dirty_decay_ms) by jemalloc's own thread
// (background_thread), at once without a lazy stage in between (muzzy_decay_ms:0), so a gone player's
// memory goes back by itself, while a play reuses its pictures' pages from one picture to the next.
// Each thread keeps its own cache of freed small blocks, jemalloc's default: most allocations and frees
// then take no lock, where without the caches every one took an arena's lock (parsing and decoding ran
// 14-28 % slower). The caches are kept small: at most 32 blocks of a size (in place of up to 200), 4 of
// a large size, and only blocks up to 16 KiB (in place of 32 KiB; 4 KiB made decoding a small answer
// take 8-13 % more instructions than on the C library's heap). A thread keeps what its cache holds
// while it lives, and the app's tens of threads, most of them idle at home, held about 7 MiB so with
// the default sizes, 3-5 MiB with these. Two arenas for all threads (narenas:2) in place of four a core
// hold fewer partly used pages. The pictures are large blocks, which no thread's cache holds.
extern "C" {
extern const char *malloc_conf;
const char *malloc_conf = "background_thread:true,dirty_decay_ms:1000,muzzy_decay_ms:0,narenas:2,tcache_max:16384,"
                          "tcache_nslots_small_max:32,tcache_nslots_large:4";
}
