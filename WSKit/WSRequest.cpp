/*
 * Builds each Webshare endpoint request. The base URL comes from the installation's configuration
 * with its path replaced by "/api", and the endpoint path follows from the request's case. The
 * parameters travel as a form-encoded body, and the headers are put together from the device and
 * app information at the moment they are asked for.
 */
#include "WSKit/WSRequest.h"

#include "platform/AppInfo.h"
#include "platform/Config.h"
#include "platform/Device.h"

namespace WSKit {

WSRequest WSRequest::getSalt(const QString &name) {
    return {Case::getSalt, {{QStringLiteral("username_or_email"), name}}};
}
WSRequest WSRequest::getFile(const platform::Parameters &params) {
    return {Case::getFile, params};
}
WSRequest WSRequest::login(const platform::Parameters &params) {
    return {Case::login, params};
}
WSRequest WSRequest::userData(const platform::Parameters &with) {
    return {Case::userData, with};
}
WSRequest WSRequest::logout(const platform::Parameters &with) {
    return {Case::logout, with};
}

QUrl WSRequest::baseURL() const {
    // Unset, the base stays empty and the request fails to build instead of going anywhere else.
    QUrl base = platform::Config::serviceBase(QStringLiteral("webshare"));
    if (!base.isEmpty())
        base.setPath(QStringLiteral("/api"));
    return base;
}

QString WSRequest::path() const {
    switch (m_case) {
    case Case::getSalt:
        return QStringLiteral("/salt/");
    case Case::getFile:
        return QStringLiteral("/file_link/");
    case Case::login:
        return QStringLiteral("/login/");
    case Case::userData:
        return QStringLiteral("/user_data/");
    case Case::logout:
        return QStringLiteral("/logout/");
    }
    // Reached only for a value outside the enum.
    return {};
}

platform::Task WSRequest::task() const {
    // Every parameter goes in the form-encoded POST body, unchanged from what the factory
    // received.
    return platform::Task::withParameters(m_parameters, platform::ParameterEncoding::FormBody);
}

platform::HttpHeaders WSRequest::headers() const {
    const std::optional<QString> uuid = platform::Device::identifierForVendor();
    if (!uuid)
        return {};
    const std::optional<QString> bundleIdentifier = platform::AppInfo::string(QStringLiteral("CFBundleIdentifier"));
    if (!bundleIdentifier)
        return {};
    const std::optional<QString> version = platform::AppInfo::string(QStringLiteral("CFBundleShortVersionString"));
    if (!version)
        return {};
    const std::optional<QString> credential = platform::AppInfo::string(QStringLiteral("CFBundleMirel"));
    if (!credential)
        return {};
    // Example: the bundle identifier "a.b" and the version "1.2" give the User-Agent "a.b_1.2".
    // The credential follows "Basic " exactly as the app info holds it; no encoding is applied
    // here.
    return {
        {"X-Uuid", uuid->toUtf8()},
        {"User-Agent", (*bundleIdentifier + QLatin1Char('_') + *version).toUtf8()},
        {"Authorization", "Basic " + credential->toUtf8()},
    };
}

} // namespace WSKit
