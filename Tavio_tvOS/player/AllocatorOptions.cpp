// jemalloc's options, read as it starts, in every program linked with it (cmake/TavioAllocator.cmake).
// A freed page is given back to the system within a second (dirty_decay_ms) by jemalloc's own thread
// (background_thread), at once without a lazy stage in between (muzzy_decay_ms:0), so a gone player's
// memory goes back by itself, while a play reuses its pictures' pages from one picture to the next.
extern "C" {
extern const char *malloc_conf;
const char *malloc_conf = "background_thread:true,dirty_decay_ms:1000,muzzy_decay_ms:0";
}
