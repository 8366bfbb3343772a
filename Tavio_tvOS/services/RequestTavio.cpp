/*
 * Builds the requests to the file server: each case maps to a path under the configured
 * "fileserver" base, and only getEPGData and postData carry query parameters. The report's
 * parameters and every request's headers are read from the bundle info and the device identifier
 * when the request is built. A missing value drops all parameters or all headers instead of
 * sending some of them.
 */
#include "Tavio_tvOS/services/RequestTavio.h"

#include "Tavio_tvOS/services/ServiceHosts.h"
#include "platform/AppInfo.h"
#include "platform/Device.h"

namespace tavio {

// serviceURL trims the configured path's trailing slashes and adds "/", so the relative paths
// below join under a base that ends in one slash. The base is empty when the service is not
// configured.
QUrl RequestTavio::baseURL() const {
    return serviceURL(QStringLiteral("fileserver"), QStringLiteral("/"));
}

QString RequestTavio::path() const {
    switch (m_case) {
    case Case::getEPGData:
        return QStringLiteral("MEDIA/ATV_Mirel/files/m3u8/getEpgForProgram.php");
    case Case::postData:
        return QStringLiteral("MEDIA/ATV_Mirel/files/devices.php");
    case Case::getTvData:
        return QStringLiteral("MEDIA/ATV_Mirel/files/m3u8/playlist_tavio.json");
    }
    // Every case returns inside the switch, so this is reached only by a value outside the enum.
    return {};
}

platform::Task RequestTavio::task() const {
    switch (m_case) {
    case Case::getEPGData:
        return platform::Task::withParameters({{QStringLiteral("name"), m_station}},
                                              platform::ParameterEncoding::Query);
    case Case::getTvData:
        return platform::Task::plain();
    case Case::postData:
        break;
    }
    // Without bundle info, the report goes out as a plain GET with no parameters instead of
    // failing.
    const std::optional<QVariantMap> info = platform::AppInfo::mainInfo();
    if (!info)
        return platform::Task::plain();
    const QVariant shortVersion = info->value(QStringLiteral("CFBundleShortVersionString"));
    const QVariant bundle = info->value(QStringLiteral("CFBundleIdentifier"));
    const QVariant bundleVersion = info->value(QStringLiteral("CFBundleVersion"));
    const std::optional<QString> uuid = platform::Device::identifierForVendor();
    // Both versions must be text, but the bundle identifier only has to be present and is sent as
    // stored. For example, short version "2.1" and build "45" give appVersion "2.1-45".
    if (shortVersion.typeId() != QMetaType::QString || !bundle.isValid() ||
        bundleVersion.typeId() != QMetaType::QString || !uuid)
        return platform::Task::plain();
    return platform::Task::withParameters(
        {
            {QStringLiteral("deviceUUID"), *uuid},
            {QStringLiteral("deviceName"), platform::Device::model()},
            {QStringLiteral("appVersion"), shortVersion.toString() + u'-' + bundleVersion.toString()},
            {QStringLiteral("appBundle"), bundle}, // as stored
            {QStringLiteral("osVersion"), platform::Device::systemVersion()},
        },
        platform::ParameterEncoding::Query);
}

platform::HttpHeaders RequestTavio::headers() const {
    const std::optional<QString> uuid = platform::Device::identifierForVendor();
    const std::optional<QString> version = platform::AppInfo::string(QStringLiteral("CFBundleShortVersionString"));
    // Both headers or neither: one missing value leaves the request with no headers at all.
    if (!uuid || !version)
        return {};
    return {{"X-Uuid", uuid->toUtf8()}, {"User-Agent", "viv.adizavazavadavuv.izu_" + version->toUtf8()}};
}

platform::CachePolicy RequestTavio::cachePolicy() const {
    // Only the playlist skips the local cache; the cache-policy plugin applies this value to the
    // request.
    return m_case == Case::getTvData ? platform::CachePolicy::ReloadIgnoringLocalCacheData
                                     : MoyaCacheable::cachePolicy();
}

} // namespace tavio
