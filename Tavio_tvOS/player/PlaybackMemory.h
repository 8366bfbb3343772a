#pragma once

namespace tavio::PlaybackMemory {

// Keeps what a playback allocates from staying with the process after it. libVLC decodes on many
// threads, and each picture is a new block of megabytes. Our programs run on jemalloc
// (cmake/TavioAllocator.cmake): a freed picture's pages mostly go to the next picture (about 135
// minor page faults a 1080p picture written, where fresh pages would be its 760), and jemalloc's own
// thread gives pages freed a second ago back to the system, so most of a gone player's memory goes
// back by itself. Once a player is gone and the viewer has pressed nothing for a few seconds, what is
// still free is handed back: a purge of every arena.
// On the C library's heap (a program built without jemalloc: of ours, only the test child that
// checks this path; the sanitizer builds run on the sanitizers' own allocator, which these calls do
// not reach) the process shares one heap instead of a heap per thread, which kept what was freed in
// them, scattered; large blocks, the pictures among them, are kept out of that heap and go back to
// the system as each is freed; the hand-back is a walk of the heap.

// Once, first thing in main(), before any thread starts. Tells which heap the process runs on. On
// jemalloc it limits nothing (the options are built into the program): the question has jemalloc
// make its control tables while the process is small, which the first hand-back would pay for
// otherwise. On the C library's heap it sets the one heap and the size from which blocks get pages of
// their own.
void limitHeaps();
// A player went: once the viewer is still for a while (its screen's pictures gone too), hands freed
// memory back, off the GUI thread. GUI thread.
void releaseSoon();
// A player is made: a hand-back still waiting for the viewer is dropped, as it would hold the new
// play's allocations while it runs (on the C library's heap, for the whole walk); this player's own
// end asks again. GUI thread.
void playerMade();
// Whether a hand-back is waiting for the viewer to be still.
bool releasePending();

} // namespace tavio::PlaybackMemory
