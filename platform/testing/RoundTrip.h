#pragma once

// Test helpers for a test that must show something did NOT happen (no request goes out late, a stale
// answer is dropped, no second answer comes): it waits for a later event instead of for a guessed
// time.
//   roundTrip(): a GET, sent now through the shared network thread, has come back. That orders it
//     after little: only after requests already written on the connection it travels on, and after
//     answers read there before it. The thread's QNetworkAccessManager runs up to six requests to one
//     host at once, each on a connection of its own, and answers on different connections arrive in
//     no set order; an answer a client decodes or delivers on the thread pool may reach the test
//     after a later one delivered on the main thread. So the marker may come back before a request
//     sent earlier, on another connection, has reached the server: a count of requests taken then
//     can miss a stray one, though it never counts one too many. And it may come back before an
//     earlier answer has been delivered: a test that checks what one answer did waits for that
//     answer (its value, its completion, a later event that needs it), not for the marker.
//   postedCallsRun(): every call posted to the calling thread's event loop before has run.

#include "platform/HttpProvider.h"
#include "platform/HttpTarget.h"
#include "platform/testing/Recorder.h"

#include <QCoreApplication>
#include <QUrl>

#include <memory>

namespace platform::testing {

// A plain GET of one address.
class RoundTripTarget final : public HttpTarget {
public:
    explicit RoundTripTarget(QUrl url) : m_url(std::move(url)) {}
    QUrl baseURL() const override { return m_url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery); }
    QString path() const override { return m_url.path(); }
    HttpMethod method() const override { return HttpMethod::Get; }
    Task task() const override { return Task::plain(); }

private:
    QUrl m_url;
};

// Sends a GET to `url` and spins the calling thread's event loop until its answer (of any status) has
// come back; false when it has not within the time.
inline bool roundTrip(const QUrl &url, int timeoutMs = 20000) {
    const Recorder<Response> marker(HttpProvider<RoundTripTarget>().requestPublisher(RoundTripTarget(url)));
    return marker.wait(timeoutMs) && marker.finished();
}

// Spins the calling thread's event loop until a call posted to it now has run; posted calls run in
// the order they were posted. The calling thread must be the application's.
inline bool postedCallsRun(int timeoutMs = 20000) {
    const auto done = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [done] { *done = true; }, Qt::QueuedConnection);
    return spinUntil(timeoutMs, [done] { return *done; });
}

} // namespace platform::testing
