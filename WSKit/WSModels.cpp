/*
 * Fills each Webshare answer model from a parsed XML answer by looking up the root's child
 * elements by name. Each mapping assigns every field it reads, so an element the answer lacks
 * leaves that field absent rather than keeping an earlier value. createLink hands the link text to
 * the platform's web URL check.
 */
#include "WSKit/WSModels.h"

#include "platform/WebUrl.h"

namespace WSKit {

void WSSaltModel::mapping(const XmlAnswer &map) {
    salt = map.value(QStringLiteral("salt"));
    status = map.value(QStringLiteral("status"));
}

void WSLoginModel::mapping(const XmlAnswer &map) {
    token = map.value(QStringLiteral("token"));
    status = map.value(QStringLiteral("status"));
}

void WSStreamModel::mapping(const XmlAnswer &map) {
    link = map.value(QStringLiteral("link"));
    status = map.value(QStringLiteral("status"));
}

// The link text itself stays unchanged in the model; only the URL that the check accepts is
// returned.
std::optional<QUrl> WSStreamModel::createLink() const {
    return platform::webURL(link);
}

void WSResultEmptyDataModel::mapping(const XmlAnswer &map) {
    status = map.value(QStringLiteral("status"));
}

void WSUserModel::mapping(const XmlAnswer &map) {
    // The element names are plain ASCII, so each one is wrapped as Latin-1 text for the lookup.
    const auto read = [&map](const char *name) { return map.value(QLatin1String(name)); };
    status = read("status");
    id = read("id");
    ident = read("ident");
    username = read("username");
    email = read("email");
    points = read("points");
    files = read("files");
    bytes = read("bytes");
    score_files = read("score_files");
    score_bytes = read("score_bytes");
    private_files = read("private_files");
    private_bytes = read("private_bytes");
    private_space = read("private_space");
    tester = read("tester");
    vip_days = read("vip_days");
    vip_hours = read("vip_hours");
    vip_minutes = read("vip_minutes");
    vip_until = read("vip_until");
    terms_version = read("terms_version");
    email_verified = read("email_verified");
}

} // namespace WSKit
