/*
 * Maps the device's preferred languages to one of the three label languages and caches the answer
 * for the process.
 */
#include "MirelKit/VxDeviceLanguage.h"

#include "platform/Device.h"

using namespace Qt::StringLiterals;

namespace MirelKit {

VxDeviceLanguage deviceLanguageFor(const QStringList &preferredLanguages) {
    if (preferredLanguages.isEmpty())
        return VxDeviceLanguage::en;
    // Empty parts are skipped, so "-sk" still gives sk, while "zh-Hans" gives en.
    const QStringList pieces = preferredLanguages.first().toLower().split(u'-', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return VxDeviceLanguage::en;
    if (pieces.first() == u"cs"_s)
        return VxDeviceLanguage::cs;
    if (pieces.first() == u"sk"_s)
        return VxDeviceLanguage::sk;
    return VxDeviceLanguage::en;
}

VxDeviceLanguage currentDeviceLanguage() {
    // C++ initialises this static once, even when first calls race.
    static const VxDeviceLanguage language = deviceLanguageFor(platform::Device::preferredLanguages());
    return language;
}

} // namespace MirelKit
