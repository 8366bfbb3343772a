#pragma once

#include "Tavio_tvOS/services/GitLabRelease.h"
#include "Tavio_tvOS/services/GitRequest.h"
#include "platform/HttpProvider.h"
#include "platform/Publisher.h"

namespace tavio {

// The release check: the newest release of the app's own GitLab project.
class ServiceGitLab {
public:
    enum class GitLabError {
        noReleaseFounded, // the answer was a list of releases, but an empty one
    };

    ServiceGitLab() = default;

    // The first release of the project's list, which GitLab orders newest first. The request is
    // sent on subscription and once more after a failure of its own; the answer is decoded whatever
    // its status. Failures pass unchanged: the client's error, the decoder's JsonError, or
    // GitLabError. Delivered on the main thread.
    platform::Publisher<GitLabRelease> getLatestRelease() const;

    // The release list as the check reads it, for its tests and benchmark.
    static GitLabRelease latestRelease(const QByteArray &body);

    const platform::HttpProvider<GitRequest> &apiClient() const { return m_apiClient; }

private:
    platform::HttpProvider<GitRequest> m_apiClient;
};

QString errorDescription(ServiceGitLab::GitLabError error);

} // namespace tavio
