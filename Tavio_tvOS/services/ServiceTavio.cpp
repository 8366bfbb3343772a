/*
 * Sets up the file-server client with its plugins and reduces the usage report's answer to a plain
 * true.
 */
#include "Tavio_tvOS/services/ServiceTavio.h"

#include "platform/NetworkLoggerPlugin.h"
#include "platform/ResponseDecoding.h"

namespace tavio {

// The logger comes first, then the cache-policy plugin, which gives each RequestTavio case its own
// cache policy.
ServiceTavio::ServiceTavio()
    : ServiceTavio(platform::HttpPlugins{std::make_shared<platform::NetworkLoggerPlugin>(),
                                         std::make_shared<NetworkingClient::MoyaCacheablePlugin>()}) {}

ServiceTavio::ServiceTavio(platform::HttpPlugins plugins) : m_apiClient(std::move(plugins)) {}

platform::Publisher<bool> ServiceTavio::postData() const {
    // Status and body are ignored: any answer that arrives counts as sent.
    return platform::sendWithOneRepeat(m_apiClient, RequestTavio::postData()).map([](const platform::Response &) {
        return true;
    });
}

} // namespace tavio
