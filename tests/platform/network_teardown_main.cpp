// A child for tst_httpprovider: requests left as the first argument says when the application object
// goes, so that the leak checker of a sanitizer build sees what the network thread left behind.
//   answered  answers delivered just before the end
//   waiting   answers whose head came and whose body never does
//   reading   answers still coming in, a byte at a time
//   cancelled requests called off just before the end
// Ends with 0 once the requests stand as asked; 2 when they never came to stand so.
#include "platform/HttpProvider.h"
#include "platform/testing/Recorder.h"
#include "tests/fakes/EndlessAnswer.h"
#include "tests/fakes/FakeService.h"
#include "tests/platform/HttpTestTarget.h"

#include <QCoreApplication>
#include <QTest>

#include <cstdio>
#include <memory>
#include <vector>

using platform::HttpProvider;
using platform::Response;
using platform::testing::Recorder;

namespace {

constexpr int kRequests = 3;
constexpr int kWaitMs = 60000; // a loaded machine under the sanitizers is slow

} // namespace

int main(int argc, char *argv[]) {
    // Made before the application object, so gone after it: these requests are still asked for as
    // it goes.
    std::vector<std::unique_ptr<Recorder<Response>>> asked;
    QCoreApplication app(argc, argv);
    const QByteArray how = argc == 2 ? QByteArray(argv[1]) : QByteArray();

    fakes::FakeService service;
    fakes::EndlessAnswer endless;
    if (!service.listen() || !endless.listen())
        return 2;
    service.route("/now", fakes::Reply::withBody("now"));
    endless.setChunkBytes(how == "reading" ? 1 : 0);
    const QUrl base = how == "answered" ? service.baseUrl() : endless.url({});
    const QString path = how == "answered" ? QStringLiteral("/now") : QStringLiteral("/page");
    const HttpProvider<TestTarget> provider;
    for (int i = 0; i < kRequests; ++i)
        asked.push_back(std::make_unique<Recorder<Response>>(provider.requestPublisher(TestTarget(base, path))));

    bool standing = true;
    if (how == "answered") {
        standing = QTest::qWaitFor(
            [&] {
                for (const auto &recorder : asked) {
                    if (!recorder->finished())
                        return false;
                }
                return true;
            },
            kWaitMs);
    } else if (how == "waiting" || how == "cancelled") {
        standing = QTest::qWaitFor([&] { return endless.requests() == kRequests; }, kWaitMs);
        if (how == "cancelled")
            asked.clear();
    } else if (how == "reading") {
        standing = QTest::qWaitFor([&] { return endless.bytesSent() > 1000; }, kWaitMs);
    } else {
        std::fprintf(stderr, "usage: network_teardown_child answered|waiting|reading|cancelled\n");
        return 2;
    }
    return standing ? 0 : 2;
}
