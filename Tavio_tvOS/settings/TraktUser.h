#pragma once

#include "platform/Json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tavio {

// A Trakt viewer's profile. Nothing fills one yet: the account screen keeps a slot for it. Its three
// nested records read and write JSON under their one key and compare by their one field; the profile
// itself has no JSON form.
struct TraktUser {
    struct IDs {
        QString slug;

        static IDs fromJson(const platform::JsonValue &value);
        void toJson(platform::JsonWriter &writer) const;
        bool operator==(const IDs &) const = default;
    };
    struct Image {
        QString full;

        static Image fromJson(const platform::JsonValue &value);
        void toJson(platform::JsonWriter &writer) const;
        bool operator==(const Image &) const = default;
    };
    struct Images {
        Image avatar;

        static Images fromJson(const platform::JsonValue &value);
        void toJson(platform::JsonWriter &writer) const;
        bool operator==(const Images &) const = default;
    };

    std::optional<QString> username;
    bool isPrivate = false;
    std::optional<QString> name;
    std::optional<bool> isVIP;
    std::optional<bool> isVIPEP;
    IDs ids;
    std::optional<QDateTime> joinedAt;
    std::optional<QString> location;
    std::optional<QString> about;
    std::optional<QString> gender;
    std::optional<qint64> age;
    std::optional<Images> images;
    std::optional<bool> vipOG;
    std::optional<qint64> vipYears;
};

size_t qHash(const TraktUser::IDs &ids, size_t seed = 0);
size_t qHash(const TraktUser::Image &image, size_t seed = 0);
size_t qHash(const TraktUser::Images &images, size_t seed = 0);

} // namespace tavio
