/*
 * Reads the provisioning profile a build was signed with. path() picks the file, read() opens it,
 * fromData() cuts the property list out of the signed envelope and parses it, and decode() turns
 * the parsed map into a MobileProvision. Every step returns none on any failure, so callers never
 * learn which step failed. The small extractors accept a value only when it holds exactly the
 * expected type.
 */
#include "Tavio_tvOS/core/MobileProvision.h"

#include "platform/AppInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace tavio {

namespace {

// Only a value held as a QString counts; a number or a byte array under the key gives none rather
// than a converted string.
std::optional<QString> text(const QVariant &value) {
    if (value.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// One element that is not a string makes the whole list none; an empty list gives an empty
// QStringList.
std::optional<QStringList> texts(const QVariant &value) {
    if (value.metaType().id() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList list;
    for (const QVariant &item : value.toList()) {
        const auto t = text(item);
        if (!t)
            return std::nullopt;
        list.append(*t);
    }
    return list;
}

std::optional<QDateTime> date(const QVariant &value) {
    if (value.metaType().id() != QMetaType::QDateTime)
        return std::nullopt;
    return value.toDateTime();
}

// Each entitlement falls back to its default on its own; only a value that is no dictionary fails.
std::optional<MobileProvision::Entitlements> entitlements(const QVariant &value) {
    if (value.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    MobileProvision::Entitlements result;
    result.keychainAccessGroups = texts(map.value(u"keychain-access-groups"_s)).value_or(QStringList());
    const QVariant allow = map.value(u"get-task-allow"_s);
    // A missing key, or a value that is not a bool, counts as false.
    result.getTaskAllow = allow.metaType().id() == QMetaType::Bool && allow.toBool();
    // An absent key, or any text other than the two below, leaves apsEnvironment at disabled.
    const QString environment = text(map.value(u"aps-environment"_s)).value_or(QString());
    if (environment == u"development"_s)
        result.apsEnvironment = MobileProvision::Entitlements::Environment::development;
    else if (environment == u"production"_s)
        result.apsEnvironment = MobileProvision::Entitlements::Environment::production;
    result.identifier = text(map.value(u"com.apple.developer.team-identifier"_s)).value_or(QString());
    return result;
}

std::optional<MobileProvision> decode(const QVariantMap &list) {
    MobileProvision profile;
    const auto name = text(list.value(u"Name"_s));
    const auto appIDName = text(list.value(u"AppIDName"_s));
    const auto platform = texts(list.value(u"Platform"_s));
    const auto created = date(list.value(u"CreationDate"_s));
    const auto expires = date(list.value(u"ExpirationDate"_s));
    const auto ents = entitlements(list.value(u"Entitlements"_s));
    // All six are required, Entitlements included: a missing key gives an invalid QVariant, which
    // every extractor rejects.
    if (!name || !appIDName || !platform || !created || !expires || !ents)
        return std::nullopt;
    // IsXcodeManaged may be absent, which leaves it nullopt; present but not a bool, it rejects
    // the whole profile.
    if (list.contains(u"IsXcodeManaged"_s)) {
        const QVariant managed = list.value(u"IsXcodeManaged"_s);
        if (managed.metaType().id() != QMetaType::Bool)
            return std::nullopt;
        profile.isXcodeManaged = managed.toBool();
    }
    profile.name = *name;
    profile.appIDName = *appIDName;
    profile.platform = *platform;
    profile.creationDate = *created;
    profile.expirationDate = *expires;
    profile.entitlements = *ents;
    return profile;
}

} // namespace

QString MobileProvision::path() {
    // The environment variable wins only when it is non-empty; set to an empty value, the default
    // beside the executable is used.
    const QString configured = qEnvironmentVariable("TAVIO_PROVISIONING_PROFILE");
    if (!configured.isEmpty())
        return configured;
    return QCoreApplication::applicationDirPath() + u"/embedded.mobileprovision"_s;
}

std::optional<MobileProvision> MobileProvision::read() {
    const QString file = path();
    // A missing file gives none, the same as one that cannot be opened.
    if (!QFile::exists(file))
        return std::nullopt;
    return read(file);
}

std::optional<MobileProvision> MobileProvision::read(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return fromData(file.readAll());
}

std::optional<MobileProvision> MobileProvision::fromData(const QByteArray &bytes) {
    // Latin-1 keeps every byte as one character, so the envelope around the list survives as text.
    const QString content = QString::fromLatin1(bytes);
    // The list starts at its XML declaration, else at its opening tag.
    qsizetype start = content.indexOf(u"<?xml"_s);
    if (start < 0)
        start = content.indexOf(u"<plist"_s);
    if (start < 0)
        return std::nullopt;
    // The search begins at start, so a closing tag before the list's opening is ignored.
    const qsizetype end = content.indexOf(u"</plist>"_s, start);
    if (end < 0 || end == start)
        return std::nullopt;
    // mid() stops before the closing tag, so it is added back. For example, start 10 and end 500
    // keep characters 10 to 499, then "</plist>".
    const QString listText = content.mid(start, end - start) + u"</plist>"_s;
    // toLatin1() gives back the original bytes, because fromLatin1() mapped each byte to one
    // character.
    const std::optional<QVariantMap> list = platform::AppInfo::parsePropertyList(listText.toLatin1());
    if (!list)
        return std::nullopt;
    return decode(*list);
}

} // namespace tavio
