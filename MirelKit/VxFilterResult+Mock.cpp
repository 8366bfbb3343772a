// The built-in sample page and the sample records read from it.
#include "MirelKit/VxFilterResult.h"
#include "MirelKit/resource_bundle_accessor.h"

#include <QFile>

#include <mutex>

using namespace Qt::StringLiterals;

namespace MirelKit {

namespace {

struct MockPage {
    std::mutex mutex;
    VxFilterResult page;
};

// Built on the first call from the decoded sample; later calls return this same object, holding
// whatever setMock() last stored.
MockPage &mockPage() {
    // Decoded once, on first use, also under concurrent first use.
    static MockPage mock{{}, [] {
                             const auto page = platform::decodeJson<VxFilterResult>(VxFilterResult::sample());
                             if (page.ok())
                                 return page.value();
                             // When decoding fails, the decoder's description is logged and the
                             // empty page is used instead, so mock() still answers.
                             qCWarning(lcMirelKit).noquote()
                                 << "MirelKit/VxFilterResult+Mock: the sample page does not decode:"
                                 << page.error().description();
                             return VxFilterResult();
                         }()};
    return mock;
}

} // namespace

QByteArray VxFilterResult::sample() {
    QFile file(u":/MirelKit_MirelKit.bundle/samples/sample_page.json"_s);
    // A resource that cannot be opened yields an empty byte array, which mockPage() hands to the
    // decoder as it is.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

VxFilterResult VxFilterResult::mock() {
    MockPage &mock = mockPage();
    const std::lock_guard lock(mock.mutex);
    // The page is returned by value while the lock is held, so a later setMock() leaves a page
    // already handed out unchanged.
    return mock.page;
}

void VxFilterResult::setMock(VxFilterResult page) {
    MockPage &mock = mockPage();
    const std::lock_guard lock(mock.mutex);
    mock.page = std::move(page);
}

std::optional<VxMedia> VxMedia::mock() {
    const VxFilterResult page = VxFilterResult::mock();
    // Only the first record is used; an empty page gives nullopt.
    return page.data().isEmpty() ? std::nullopt : std::optional(page.data().first());
}

QList<VxMedia> VxMedia::mockCollection() {
    const std::optional<VxMedia> first = mock();
    // Three copies of one record, or an empty list when the sample page has no record.
    return first ? QList<VxMedia>{*first, *first, *first} : QList<VxMedia>{};
}

} // namespace MirelKit
