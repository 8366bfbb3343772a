#pragma once

namespace tavio::PlaybackMemory {

// Keeps what a playback allocates from staying with the process after it. libVLC decodes on many
// threads, and each picture is a new block of megabytes. The programs are linked with jemalloc
// (cmake/TavioAllocator.cmake): a freed picture's pages go to the next picture, so the frame path
// touches no fresh pages, and jemalloc's own thread gives pages freed a second ago back to the system,
// so most of a gone player's memory goes back by itself. Under the C library's allocator (a program
// without jemalloc) the process shares one heap instead of a heap per thread, which kept what was
// freed in them, scattered; large blocks, the pictures among them, are kept out of that heap and go
// back to the system as each is freed. Either way, once a player is gone and the viewer has pressed
// nothing for a few seconds, what is still free is handed back.

// Once, first thing in main(), before any thread starts.
void limitHeaps();
// A player went: once the viewer is still for a while (its screen's pictures gone too), hands freed
// memory back, off the GUI thread. GUI thread.
void releaseSoon();
// A player is made: a hand-back still waiting for the viewer is dropped, as it would stall the new
// play's allocations while the heap is walked; this player's own end asks again. GUI thread.
void playerMade();
// Whether a hand-back is waiting for the viewer to be still.
bool releasePending();

} // namespace tavio::PlaybackMemory
