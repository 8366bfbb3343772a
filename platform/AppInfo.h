#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace platform {

// The application's information property list: an XML `Info.plist` shipped beside the executable.
// Its location can be overridden with the environment variable TAVIO_INFO_PLIST. Values keep their
// property-list type: QString (string), qint64 (integer), double (real), bool (true/false),
// QDateTime in UTC (date), QByteArray (data), QVariantList (array) and QVariantMap (dict).
//
// The file is read afresh on every call, so a list installed or replaced while the app runs is seen
// at once. Safe to call from any thread.
class AppInfo {
public:
    // The top-level dictionary; nullopt when the file is missing, unreadable or not a property list
    // whose root is a dictionary.
    static std::optional<QVariantMap> mainInfo();
    // The text under `key`; nullopt when the list is missing, or the key is missing or not text.
    static std::optional<QString> string(const QString &key);
    // The file that mainInfo() reads: the test override, else TAVIO_INFO_PLIST, else Info.plist
    // beside the executable.
    static QString path();
    // Reads `path` instead from now on; an empty path restores the normal lookup.
    static void setPathForTesting(const QString &path);

    // Parses one XML property list whose root value is a dictionary. Refuses documents that declare
    // entities, so nothing from the file can expand into other text.
    static std::optional<QVariantMap> readPropertyList(const QString &path, QString *errorMessage = nullptr);
    // The same for a document already in memory.
    static std::optional<QVariantMap> parsePropertyList(const QByteArray &data, QString *errorMessage = nullptr);
};

} // namespace platform
