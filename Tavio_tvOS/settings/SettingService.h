#pragma once

#include "Tavio_tvOS/core/Resource.h"

#include <QList>
#include <QString>

namespace tavio {

// The account services the settings tab lists, in this order.
enum class SettingService { webshare, trakt, openSubtitles };

namespace SettingServices {
QList<SettingService> allCases();
// The service's name as written, never translated: "Webshare", "Trakt.tv", "OpenSubtitles".
QString title(SettingService service);
Resource::Image icon(SettingService service);
// "webshare", "trakt", "openSubtitles": how QML names the entry.
QString id(SettingService service);
} // namespace SettingServices

// The names the account screens show in their headers.
inline constexpr char kTraktServiceTitle[] = "Trakt.tv";
inline constexpr char kOpenSubtitlesHeaderTitle[] = "OpenSubtitles.com";

} // namespace tavio
