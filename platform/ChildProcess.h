#pragma once

#include <QByteArray>
#include <QtGlobal>

class QProcess;

namespace platform {

// Programs the app starts run in a process group of their own and inherit none of the app's
// descriptors beyond standard input, output and error: a library's socket or shared memory that
// was opened without close-on-exec stays ours. Call before QProcess::start().
void isolateChild(QProcess &process);

// Makes this process the subreaper of its descendants: what one of them leaves behind when it ends
// comes to this process rather than to init, where ChildTree::end() finds it. Once, where the app
// starts, before its first ChildTree; a test that ends trees without the app's start calls it too.
// False when the system refused.
bool becomeSubreaper();

// One started child and everything it leads to: what it starts and what those start in turn, also
// once one has moved into a process group or session of its own, or was left behind by a parent
// that ended. The child is isolated (isolateChild()) and leads a process group of its own, and it
// carries a mark in its environment that whatever it starts inherits. The app is the subreaper of
// its descendants (becomeSubreaper()), so that those left behind come to it rather than to init: a
// process of the tree is one of the app's descendants that is the child, or sits under it, or is
// in its group, or carries its mark, or sits under such a one. end() stops the child and its group
// before it looks for the rest, and stops each process it finds before it reads what that one
// started, so that nothing found can end or start another by itself until all of them are killed.
// It finds them through the children each thread lists in /proc (/proc/<pid>/task/<tid>/children,
// which a kernel built without CONFIG_PROC_CHILDREN lacks: then only the child and its group are
// reached, by their ids, and only while the child is not yet reaped, as the group's id may belong
// to another group once the child's has emptied; so nothing once the child has ended by itself).
// Its reads of /proc, and those of the reaper that takes in what it killed, go through a descriptor
// kept in reserve from the program's load, one file at a time: they work also when the app has no
// descriptor to spare (its table full, or its limit lowered below what it holds, as long as not
// below the reserve's own number, among the lowest).
//
// Out of reach: a process outside the child's group that dropped the environment it was given, once
// the process that started it has ended by itself (it is then like any other child of the app): so
// every such helper of the child once the child has ended by itself, as it does when it answers; a
// program that runs as another user; everything but the child and its group when another thread of
// the app took the reserve between its release and the reads; and all of them when the app itself
// is killed outright, as nothing of the app runs then.
//
// Zombies: the app reaps only what an end() found, each by its id, never by a wait for any child,
// which would take the status of a child that QProcess waits for. So an orphan of any of the app's
// descendants (of any program the app starts, not only a tree's) that ends by itself where no end()
// finds it stays a zombie of the app until the app ends, when init takes and reaps it: one of no
// tree, or one outside the child's group that ended before the tree's end (a zombie's environment
// reads empty, so its mark is gone).
class ChildTree {
public:
    // Before QProcess::start() of `process`.
    explicit ChildTree(QProcess &process);
    ChildTree(const ChildTree &) = delete;
    ChildTree &operator=(const ChildTree &) = delete;

    // Right after start(): puts the child into its own group from this side as well, so that end()
    // finds its group even before the child has run its own setup (nothing if the start failed).
    void started(const QProcess &process);
    // Kills every process of the tree that is still there, however the child's run ended. The
    // child itself is killed only while `process` has not reaped it, and left for it to reap; the
    // others are reaped by the app once they have ended and come to it, later, never waited for here.
    // What it reads is the app's own threads' children and the tree's processes, never the whole
    // of /proc: its cost does not grow with the other processes of the machine.
    void end(const QProcess &process);

private:
    QByteArray m_mark;
    qint64 m_leader = 0;
};

} // namespace platform
