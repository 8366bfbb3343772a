/*
 * Keeps every registered target in a function-local list, built on first use so that registrations
 * from other files' static initializers find it already constructed.
 */
#include "tests/fuzz/FuzzTarget.h"

namespace fuzz {

QList<Target> &targets() {
    static QList<Target> all;
    return all;
}

bool registerTarget(const char *name, TargetFunction run) {
    targets().append(Target{name, run});
    return true;
}

} // namespace fuzz
