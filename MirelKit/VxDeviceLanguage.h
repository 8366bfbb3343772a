#pragma once

#include "MirelKit/RawEnum.h"

#include <QStringList>

namespace MirelKit {

// The languages in which a title's labels are picked.
enum class VxDeviceLanguage { cs, en, sk };

template <> struct RawTexts<VxDeviceLanguage> {
    static constexpr QLatin1StringView name{"VxDeviceLanguage"};
    static constexpr std::array values{QLatin1StringView("cs"), QLatin1StringView("en"), QLatin1StringView("sk")};
};

// The language of the viewer's first preferred language: "cs-CZ" and "CS" give cs, "sk-SK" gives sk,
// anything else (and no language at all) gives en.
VxDeviceLanguage deviceLanguageFor(const QStringList &preferredLanguages);
// The device language, settled once per process from platform::Device::preferredLanguages().
VxDeviceLanguage currentDeviceLanguage();

} // namespace MirelKit
