#pragma once
// How long a test waits for an event that should come. The sanitizer build on a loaded 2-core
// machine can take seconds for one turn of a fake service, so the wait is long; it still ends as
// soon as the event comes. A failed QTRY_*_WITH_TIMEOUT waits twice as long again before it reports.
// A check whose bound is its meaning ("hides within 3 s") says that bound instead.
namespace tavio::test {
constexpr int kPatienceMs = 30000;
} // namespace tavio::test
