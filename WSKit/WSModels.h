#pragma once

#include "WSKit/XmlAnswer.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace WSKit {

// Answers of the Webshare API. Each field is the text of the root's child element of the same
// name, absent when the answer lacks it; `nodeName` is the root element's name.

struct WSSaltModel {
    std::optional<QString> nodeName;
    std::optional<QString> salt;
    std::optional<QString> status;

    void mapping(const XmlAnswer &map);
};

struct WSLoginModel {
    std::optional<QString> nodeName;
    std::optional<QString> status;
    std::optional<QString> token;

    void mapping(const XmlAnswer &map);
};

struct WSStreamModel {
    std::optional<QString> nodeName;
    std::optional<QString> status;
    std::optional<QString> link;

    void mapping(const XmlAnswer &map);

    // The link as a URL to play. Only an absolute http or https URL counts: anything else, the
    // empty text included, gives no URL, so an answer can never point the player at a local
    // file or another protocol.
    std::optional<QUrl> createLink() const;
};

struct WSResultEmptyDataModel {
    std::optional<QString> nodeName;
    std::optional<QString> status;

    void mapping(const XmlAnswer &map);
};

// The account data, every value as received.
struct WSUserModel {
    std::optional<QString> nodeName;
    std::optional<QString> status;
    std::optional<QString> id;
    std::optional<QString> ident;
    std::optional<QString> username;
    std::optional<QString> email;
    std::optional<QString> points;
    std::optional<QString> files;
    std::optional<QString> bytes;
    std::optional<QString> score_files;
    std::optional<QString> score_bytes;
    std::optional<QString> private_files;
    std::optional<QString> private_bytes;
    std::optional<QString> private_space;
    std::optional<QString> tester;
    std::optional<QString> vip; // never filled: the answer's "vip" element is not read
    std::optional<QString> vip_days;
    std::optional<QString> vip_hours;
    std::optional<QString> vip_minutes;
    std::optional<QString> vip_until;
    std::optional<QString> terms_version;
    std::optional<QString> email_verified;

    void mapping(const XmlAnswer &map);
};

// A stored login as the facade sees it.
struct WSTokenData {
    QString token;
    QString passwordHash;
    QString name;
};

} // namespace WSKit
