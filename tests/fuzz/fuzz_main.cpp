// The libFuzzer entry points of one fuzz program (exactly one target linked in).
#include "tests/fuzz/FuzzTarget.h"

#include <QCoreApplication>

namespace {

// Decoders warn about every bad input; at a million inputs that is only noise.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (fuzz::targets().size() != 1) {
        std::fprintf(stderr, "a fuzz program links exactly one target, this one has %d\n", int(fuzz::targets().size()));
        std::abort();
    }
    static int argc = 1;
    static char name[] = "tavio-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    qInstallMessageHandler(&quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::targets().constFirst().run(data, size);
    return 0;
}
