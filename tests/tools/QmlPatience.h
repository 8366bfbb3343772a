#pragma once
// The Quick tests' `patience`: what their tryVerify and tryCompare wait for an event that should
// come (Qt's own default is five seconds), the same as the C++ tests' kPatienceMs.
#include "tests/tools/Patience.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace tavio::test {

// Call from the Quick test setup's qmlEngineAvailable().
inline void exposePatience(QQmlEngine *engine) {
    engine->rootContext()->setContextProperty(QStringLiteral("patience"), kPatienceMs);
}

} // namespace tavio::test
