// jemalloc's options, read as it starts, in every program linked with it (cmake/TavioAllocator.cmake).
// A freed page is given back to the system within a second (dirty_decay_ms) by jemalloc's own thread
// (background_thread), at once without a lazy stage in between (muzzy_decay_ms:0), so a gone player's
// memory goes back by itself, while a play reuses its pictures' pages from one picture to the next.
// Two arenas for all threads (narenas:2) in place of four a core, and no cache of small blocks per
// thread (tcache:false): at home the app's tens of threads each kept a cache of freed small blocks
// (about 7.5 MB in all, most of it in threads that had gone idle) and an arena of partly used pages,
// which held about 5 MB more at home than these options do. The pictures are large blocks, which no
// thread's cache held.
extern "C" {
extern const char *malloc_conf;
const char *malloc_conf = "background_thread:true,dirty_decay_ms:1000,muzzy_decay_ms:0,narenas:2,tcache:false";
}
