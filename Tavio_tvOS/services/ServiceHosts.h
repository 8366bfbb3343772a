#pragma once

#include <QString>
#include <QUrl>

namespace tavio {

// The configured base of an outside service ("services/<service>") with `path` put after its own
// path, e.g. serviceURL("gitlab", "/api/v4/"). Empty when the service is not configured, so a
// request to it fails to build instead of going anywhere else.
QUrl serviceURL(const QString &service, const QString &path);

} // namespace tavio
