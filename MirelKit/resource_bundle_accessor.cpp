/*
 * Loads the kit's per-language text tables from compiled-in resources and looks keys up in them.
 * shared() picks one language from the device's preferred list on first use and keeps that bundle
 * for the rest of the process. localized() falls back to the key itself and logs a hint whenever
 * the result equals the key.
 */
#include "MirelKit/resource_bundle_accessor.h"

#include "platform/Device.h"
#include "platform/Json.h"

#include <QFile>
#include <QMap>

Q_LOGGING_CATEGORY(lcMirelKit, "tavio.mirelkit")

using namespace Qt::StringLiterals;

namespace MirelKit {

namespace {
const QString kBundleRoot = u":/MirelKit_MirelKit.bundle/texts/"_s;
const QString kDevelopmentLocalization = u"en"_s;
} // namespace

QStringList KitBundle::localizations() {
    return {u"cs"_s, u"en"_s, u"sk"_s};
}

QString KitBundle::preferredLocalization(const QStringList &preferredLanguages) {
    const QStringList provided = localizations();
    for (const QString &tag : preferredLanguages) {
        // Only the part before the first '-' and then before the first '_' is kept, lowercased, so
        // "cs-CZ" gives cs and "sk_SK" gives sk.
        const QString language = tag.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
        if (provided.contains(language))
            return language;
    }
    return kDevelopmentLocalization;
}

KitBundle::KitBundle(const QString &localization) : m_localization(localization) {
    QFile file(kBundleRoot + localization + u".json"_s);
    // A missing file, like an undecodable one below, leaves the table empty, so every lookup
    // returns its key.
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcMirelKit) << "the kit has no text table for" << localization;
        return;
    }
    const auto table = platform::decodeJson<QMap<QString, QString>>(file.readAll());
    if (!table.ok()) {
        qCWarning(lcMirelKit).noquote() << "the kit's text table" << localization
                                        << "does not read:" << table.error().description();
        return;
    }
    for (auto it = table.value().cbegin(); it != table.value().cend(); ++it)
        m_table.insert(it.key(), it.value());
}

const KitBundle &KitBundle::shared() {
    // A function-local static, built once on the first call; a change of preferred languages later
    // in the process is not picked up.
    static const KitBundle bundle(preferredLocalization(platform::Device::preferredLanguages()));
    return bundle;
}

std::optional<QString> KitBundle::text(const QString &key) const {
    const auto it = m_table.constFind(key);
    return it == m_table.cend() ? std::nullopt : std::optional(*it);
}

QString localized(const KitBundle &bundle, const QString &key) {
    const QString result = bundle.text(key).value_or(key);
    // A text that equals its key is reported as well, because this comparison cannot tell it apart
    // from a missing one.
    if (result == key)
        qCInfo(lcMirelKit).noquote() << u"📘❕: Localization MirelKit: \""_s + key + u"\"=\""_s + result + u"\";"_s;
    return result;
}

QString localized(const QString &key) {
    return localized(KitBundle::shared(), key);
}

} // namespace MirelKit
