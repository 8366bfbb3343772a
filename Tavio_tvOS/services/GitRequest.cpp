/*
 * Describes the GitLab release-list request: host, project and token come from the configuration
 * each time they are asked for.
 */
#include "Tavio_tvOS/services/GitRequest.h"

#include "Tavio_tvOS/services/ServiceHosts.h"
#include "platform/Config.h"
#include "platform/HttpEncoding.h"

namespace tavio {

namespace {
QString project() {
    return platform::Config::value(QStringLiteral("gitlab/project"));
}
} // namespace

QUrl GitRequest::baseURL() const {
    return serviceURL(QStringLiteral("gitlab"), QStringLiteral("/api/v4/"));
}

// With no project configured, the request reports this problem instead of being sent.
std::optional<QString> GitRequest::requestProblem() const {
    if (project().isEmpty())
        return QStringLiteral("no release project is configured (gitlab/project)");
    return std::nullopt;
}

QString GitRequest::path() const {
    // The project id is escaped as a single path segment.
    return QStringLiteral("projects/") + platform::pathSegment(project()) + QStringLiteral("/releases");
}

platform::HttpHeaders GitRequest::headers() const {
    // The token is read from the configured secrets on every call.
    return {{"PRIVATE-TOKEN", platform::Config::secret(QStringLiteral("gitlabToken")).toUtf8()}};
}

} // namespace tavio
