#pragma once

#include "platform/HttpError.h"
#include "platform/HttpPlugin.h"
#include "platform/Publisher.h"

#include <chrono>
#include <concepts>
#include <functional>
#include <memory>
#include <vector>

class QNetworkReply;

namespace platform {

// Whether a finished answer brought fewer body bytes than its Content-Length announced. The network
// stack now and then reports a connection closed mid-answer as a finished answer with the bytes that
// came; callers take such an answer for the transport failure it is.
bool answerCutShort(const QNetworkReply &reply, qint64 bodyBytes);

using HttpPlugins = std::vector<std::shared_ptr<HttpPlugin>>;

// The untyped core of HttpProvider; use the typed provider.
class HttpClient {
public:
    explicit HttpClient(HttpPlugins plugins = {}, Scheduler *callbackQueue = nullptr);

    // A request ends with a time-out when no byte arrives for this long: 60 s. Tests of a stalled
    // answer shorten it for the whole process; a zero or negative value restores the 60 s.
    static std::chrono::milliseconds transferTimeout();
    static void setTransferTimeoutForTesting(std::chrono::milliseconds timeout);
    // Tests of a trickling answer put this deadline in place of every target's own (HttpTarget::
    // deadline()); a target without one keeps none. A zero or negative value restores the targets'.
    static void setDeadlineForTesting(std::chrono::milliseconds deadline);
    // Runs `work` on the requests' network thread (a test holds it there to order events); false
    // when there is no application.
    static bool runOnNetworkThreadForTesting(std::function<void()> work);

    Publisher<Response> requestPublisher(std::shared_ptr<const HttpTarget> target) const;
    const HttpPlugins &plugins() const { return m_plugins; }

private:
    HttpPlugins m_plugins;
    Scheduler *m_callbackQueue;
};

// Sends the requests of one target type. Every call of requestPublisher() gives a cold publisher:
// each subscription reads the target, builds the request (on the subscribing thread), runs the
// plugins and sends it from the requests' own network thread, through the one QNetworkAccessManager
// that lives there (see NetworkThread), so requests leave and answers are read while the GUI thread
// is busy. It delivers one Response and finishes, or fails with an HttpError, on `callbackQueue`
// (default: the main thread). Cancelling aborts the request. A request ends with a time-out at the
// target's deadline (HttpTarget::deadline()), however slowly its answer still trickles in. TLS
// certificates are always verified; only http and https are spoken. Redirects are followed hop by
// hop (HttpExchange) by redirectRefusal()'s rule (HttpRedirect.h): never to another scheme or from
// https down to http, and, for a target that carries credentials, never off its origin; a refused
// one fails with a RedirectRefusedError, and the address it pointed to gets no request.
template <class Target>
requires std::derived_from<Target, HttpTarget> && std::copy_constructible<Target>
class HttpProvider {
public:
    explicit HttpProvider(HttpPlugins plugins = {}, Scheduler *callbackQueue = nullptr)
        : m_client(std::move(plugins), callbackQueue) {}

    Publisher<Response> requestPublisher(Target target) const {
        return m_client.requestPublisher(std::make_shared<const Target>(std::move(target)));
    }
    const HttpPlugins &plugins() const { return m_client.plugins(); }

private:
    HttpClient m_client;
};

} // namespace platform
