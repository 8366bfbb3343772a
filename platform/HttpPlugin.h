#pragma once

#include "platform/HttpRequest.h"
#include "platform/Response.h"
#include "platform/Result.h"

namespace platform {

// A hook into every request of a provider, called in the provider's plugin order. prepare() and
// willSend() run on the thread that subscribed, didReceive() and process() on the network thread
// before delivery, so a plugin must be safe to call from several threads.
class HttpPlugin {
public:
    virtual ~HttpPlugin() = default;

    // May change the request before it is sent.
    virtual HttpRequest prepare(HttpRequest request, const HttpTarget &) { return request; }
    virtual void willSend(const HttpRequest &, const HttpTarget &) {}
    // Sees the outcome (a Response, or an Error holding the HttpError) before process().
    virtual void didReceive(const Result<Response> &, const HttpTarget &) {}
    // May change the outcome the subscriber gets.
    virtual Result<Response> process(Result<Response> result, const HttpTarget &) { return result; }
};

} // namespace platform
