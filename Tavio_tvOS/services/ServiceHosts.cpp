/*
 * Joins a configured service base with a request path.
 */
#include "Tavio_tvOS/services/ServiceHosts.h"

#include "platform/Config.h"

namespace tavio {

QUrl serviceURL(const QString &service, const QString &path) {
    QUrl base = platform::Config::serviceBase(service);
    if (base.isEmpty())
        return {};
    QString own = base.path();
    // Drops every trailing slash so that the join has only one: base path "/api/" with "/v4/"
    // gives "/api/v4/".
    while (own.endsWith(u'/'))
        own.chop(1);
    base.setPath(own + path);
    return base;
}

} // namespace tavio
