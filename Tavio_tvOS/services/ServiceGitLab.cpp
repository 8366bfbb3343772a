/*
 * Fetches the project's release list through the GitLab client and reduces it to its first entry.
 * Errors thrown inside tryMap become the publisher's failure, so a decode error or an empty list
 * ends the stream.
 */
#include "Tavio_tvOS/services/ServiceGitLab.h"

#include "platform/CommonErrorTexts.h"
#include "platform/Json.h"
#include "platform/ResponseDecoding.h"

namespace tavio {

GitLabRelease ServiceGitLab::latestRelease(const QByteArray &body) {
    platform::Result<QList<GitLabRelease>> releases = platform::decodeJson<QList<GitLabRelease>>(body);
    // The decoder's own error is rethrown unchanged, so callers see a JsonError and not a
    // GitLabError.
    if (!releases)
        throw releases.error();
    if (releases.value().isEmpty())
        throw platform::Error(GitLabError::noReleaseFounded);
    return releases.value().constFirst();
}

platform::Publisher<GitLabRelease> ServiceGitLab::getLatestRelease() const {
    return platform::sendWithOneRepeat(m_apiClient, GitRequest::getVersion())
        .tryMap([](const platform::Response &response) { return latestRelease(response.data); });
}

QString errorDescription(ServiceGitLab::GitLabError error) {
    // The text is looked up by this domain and the case's number.
    return platform::genericErrorDescription(QStringLiteral("Tavio_tvOS.ServiceGitLab.GitLabError"), int(error));
}

} // namespace tavio
