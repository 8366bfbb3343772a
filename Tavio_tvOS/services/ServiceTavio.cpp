#include "Tavio_tvOS/services/ServiceTavio.h"

#include "platform/NetworkLoggerPlugin.h"

namespace tavio {

ServiceTavio::ServiceTavio()
    : ServiceTavio(platform::HttpPlugins{std::make_shared<platform::NetworkLoggerPlugin>(),
                                         std::make_shared<NetworkingClient::MoyaCacheablePlugin>()}) {}

ServiceTavio::ServiceTavio(platform::HttpPlugins plugins) : m_apiClient(std::move(plugins)) {}

platform::Publisher<bool> ServiceTavio::postData() const {
    return m_apiClient.requestPublisher(RequestTavio::postData()).retry(1).first().map([](const platform::Response &) {
        return true;
    });
}

} // namespace tavio
