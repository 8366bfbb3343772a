#pragma once

class QProcess;

namespace platform {

// Programs the app starts run in a process group of their own and inherit none of the app's
// descriptors beyond standard input, output and error: a library's socket or shared memory that
// was opened without close-on-exec stays ours. Call before QProcess::start().
void isolateChild(QProcess &process);
// Call right after start(): puts the child into its own group from this side as well, so that
// endChildGroup() reaches it even before the child has run its own setup.
void adoptChildGroup(const QProcess &process);
// Kills a started child and everything it started in turn (its process group). Only while the
// child has not been reaped, so that the group's id cannot belong to anything else.
void endChildGroup(QProcess &process);

} // namespace platform
