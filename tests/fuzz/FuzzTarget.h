#pragma once

#include "platform/Json.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A fuzz target: one function over outside bytes, registered by name. The same target source builds
// into a libFuzzer program (fuzz_main.cpp, the TAVIO_FUZZ build) and into the corpus replay test
// (tst_fuzz_replay, every build), so each corpus and each crash found is replayed in CI.
//
//     TAVIO_FUZZ_TARGET(catalogue_page) {
//         const QByteArray bytes = fuzz::bytes(data, size);
//         ...
//     }
namespace fuzz {

using TargetFunction = void (*)(const std::uint8_t *data, std::size_t size);

struct Target {
    const char *name;
    TargetFunction run;
};

// Every target linked into this program.
QList<Target> &targets();
bool registerTarget(const char *name, TargetFunction run);

// The input as a byte array that owns a copy (the decoders may keep views into it).
inline QByteArray bytes(const std::uint8_t *data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Stops the run with a message: a broken invariant is a finding like a crash.
[[noreturn]] inline void fail(const char *what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

// A record that decoded must encode to JSON that decodes again to the same encoding.
template <class T> void checkRoundTrip(const T &value) {
    const QByteArray once = platform::encodeJson(value);
    const platform::Result<T> again = platform::decodeJson<T>(once);
    if (!again)
        fail(qPrintable(QStringLiteral("encoded record does not decode: %1\n%2")
                            .arg(again.error().description(), QString::fromUtf8(once.left(2000)))));
    if (platform::encodeJson(again.value()) != once)
        fail("encoding changed after one round trip");
}

} // namespace fuzz

#define TAVIO_FUZZ_TARGET(name)                                                                                        \
    static void tavioFuzz_##name(const std::uint8_t *data, std::size_t size);                                          \
    [[maybe_unused]] static const bool tavioFuzzRegistered_##name = fuzz::registerTarget(#name, &tavioFuzz_##name);    \
    static void tavioFuzz_##name(const std::uint8_t *data, std::size_t size)
