#pragma once

namespace tavio::PlaybackMemory {

// Keeps what a playback allocates from staying with the process after it. libVLC decodes on many
// threads, and glibc gives threads heaps of their own (up to eight per core) that keep what is freed
// in them, scattered: every playback left tens of megabytes behind, more each time. The process
// shares one heap instead (each thread keeps its own cache of small blocks, and decoding reuses its
// pictures, so the cost in time is within the benchmark's noise). Large blocks, the pictures among
// them, are kept out of the heap: each goes back to the system as it is freed. Once a player is gone
// and the viewer has pressed nothing for a few seconds, the small blocks it freed go back too.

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
