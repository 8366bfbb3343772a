#pragma once

#include <QString>

namespace platform {

// One field of outside text, ready to be joined with others into a line: when it holds anything
// that could turn the direction of the text around it (right-to-left letters, direction overrides
// and embeddings), it comes back between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE, with any
// isolate marks of its own taken out, so nothing in it reaches past its end. Any other field comes
// back as it is.
QString isolated(const QString &field);

} // namespace platform
