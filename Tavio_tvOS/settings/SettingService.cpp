/*
 * Maps each SettingService case to its place in the list, its display title, its icon and its QML
 * id. Each switch covers all three cases; the return after a switch is reached only for a value
 * outside the enum.
 */
#include "Tavio_tvOS/settings/SettingService.h"

using namespace Qt::StringLiterals;

namespace tavio::SettingServices {

QList<SettingService> allCases() {
    return {SettingService::webshare, SettingService::trakt, SettingService::openSubtitles};
}

QString title(SettingService service) {
    switch (service) {
    case SettingService::webshare:
        return u"Webshare"_s;
    case SettingService::trakt:
        // Uses the same constant as the Trakt screen's header, so both read "Trakt.tv".
        return QString::fromLatin1(kTraktServiceTitle);
    case SettingService::openSubtitles:
        return u"OpenSubtitles"_s;
    }
    return {};
}

Resource::Image icon(SettingService service) {
    switch (service) {
    case SettingService::webshare:
        return Resource::Image::webshare_logo;
    case SettingService::trakt:
        return Resource::Image::trakt;
    case SettingService::openSubtitles:
        return Resource::Image::open_subtitles_logo;
    }
    // Reached only for a value outside the enum; falls back to the first service's logo.
    return Resource::Image::webshare_logo;
}

QString id(SettingService service) {
    switch (service) {
    case SettingService::webshare:
        return u"webshare"_s;
    case SettingService::trakt:
        return u"trakt"_s;
    case SettingService::openSubtitles:
        return u"openSubtitles"_s;
    }
    return {};
}

} // namespace tavio::SettingServices
