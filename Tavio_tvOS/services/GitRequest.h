#pragma once

#include "platform/HttpTarget.h"

namespace tavio {

// The GitLab REST API (version 4) request of the release check: the release list of the app's
// project. Host ("services/gitlab"), project id ("gitlab/project") and access token ("secrets/
// gitlabToken") are settings of the installation's configuration.
class GitRequest : public platform::HttpTarget {
public:
    enum class Case { getVersion };

    static GitRequest getVersion() { return GitRequest(); }
    Case requestCase() const { return Case::getVersion; }
    bool operator==(const GitRequest &) const { return true; }

    // "<gitlab host>/api/v4/"
    QUrl baseURL() const override;
    // "projects/<project id>/releases"
    QString path() const override;
    platform::HttpMethod method() const override { return platform::HttpMethod::Get; }
    platform::Task task() const override { return platform::Task::plain(); }
    // Exactly one: "PRIVATE-TOKEN".
    platform::HttpHeaders headers() const override;
    bool carriesCredentials() const override { return true; }
    QString baseURLSetting() const override { return QStringLiteral("services/gitlab"); }
    // One page of releases with their descriptions.
    qint64 maxResponseBytes() const override { return 2 * 1024 * 1024; }
    // Nothing is sent while no project is configured.
    std::optional<QString> requestProblem() const override;
};

} // namespace tavio
