#pragma once

#include "platform/HttpPlugin.h"

namespace platform {

// A request target that says whether a cached answer may serve it.
class CacheableTarget {
public:
    virtual ~CacheableTarget() = default;
    virtual CachePolicy cachePolicy() const { return CachePolicy::UseProtocolCachePolicy; }
};

// Gives each request of a CacheableTarget that target's cache policy; other requests pass unchanged.
class CachePolicyPlugin : public HttpPlugin {
public:
    HttpRequest prepare(HttpRequest request, const HttpTarget &target) override {
        if (const auto *cacheable = dynamic_cast<const CacheableTarget *>(&target))
            request.cachePolicy = cacheable->cachePolicy();
        return request;
    }
};

} // namespace platform
