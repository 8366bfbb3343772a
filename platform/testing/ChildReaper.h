#pragma once

// Test hooks of the reaper that takes in what ChildTree::end() killed (platform/ChildProcess.cpp): its
// bound, a process handed to it directly, and what it still waits for. The application's object must
// exist, as the reaper lives under it.

#include <QtGlobal>

#include <chrono>

namespace platform::testing {

// How long the reaper waits for a process before it gives up on it (five minutes unless set); the
// bound it had before.
std::chrono::milliseconds setReaperGiveUp(std::chrono::milliseconds bound);
// Hands the process `pid`, as it is now, to the reaper, as the end of a tree hands it what it killed;
// false when there is no such process.
bool handToReaper(qint64 pid);
// The processes the reaper still waits for.
qsizetype reaperWaiting();
// Whether the reaper will look at them again.
bool reaperLooksAgain();

} // namespace platform::testing
