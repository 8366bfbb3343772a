#pragma once

#include "Tavio_tvOS/services/RequestTavio.h"
#include "platform/CachePolicyPlugin.h"
#include "platform/HttpProvider.h"
#include "platform/Publisher.h"

namespace tavio {

// The maker's file-server client: sends the device usage report.
class ServiceTavio {
public:
    struct NetworkingClient {
        // Gives each request of a MoyaCacheable target that target's cache policy.
        using MoyaCacheablePlugin = platform::CachePolicyPlugin;
    };

    // With the network logger (method and headers, secrets redacted) and the cache-policy plugin.
    ServiceTavio();
    // With these plugins instead, in this order.
    explicit ServiceTavio(platform::HttpPlugins plugins);

    // Sends the usage report (once more after a failure of its own) and yields true for any answer,
    // whatever its status and body. Failures pass unchanged. Delivered on the main thread.
    platform::Publisher<bool> postData() const;

    const platform::HttpProvider<RequestTavio> &apiClient() const { return m_apiClient; }

private:
    platform::HttpProvider<RequestTavio> m_apiClient;
};

} // namespace tavio
