// jemalloc's options, read as it starts, in every program linked with it (cmake/TavioAllocator.cmake):
// here beside main(), outside the app's library, as they are the whole process's.
// A freed page is given back to the system within a second (dirty_decay_ms) by jemalloc's own thread
// (background_thread), at once without a lazy stage in between (muzzy_decay_ms:0), so a gone player's
// memory goes back by itself, while a play reuses its pictures' pages from one picture to the next.
// Each thread keeps its own cache of freed small blocks, at jemalloc's default sizes: most allocations
// and frees then take no lock. Without the caches every one took an arena's lock, and parsing and
// decoding ran up to a third slower; caches of at most 32 blocks a size up to 16 KiB held 1-2 MiB less
// at home but took up to 13 % more instructions to decode an answer. Two arenas for all threads
// (narenas:2) in place of four a core hold fewer partly used pages. The pictures are large blocks,
// which no thread's cache holds.
extern "C" {
extern const char *malloc_conf;
const char *malloc_conf = "background_thread:true,dirty_decay_ms:1000,muzzy_decay_ms:0,narenas:2";
}
