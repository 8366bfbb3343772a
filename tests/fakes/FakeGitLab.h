#pragma once

#include "tests/fakes/FakeService.h"
#include "tests/fakes/SampleServices.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace fakes {

// A fake GitLab REST API (version 4) serving one project's release list at
// "/api/v4/projects/<project>/releases", as GitLab answers it: the "PRIVATE-TOKEN" header is checked
// (401 with a message object otherwise), any other path gets 404, and the releases go out newest
// first. Requests are recorded by the FakeService. Thread-safe.
class FakeGitLab {
public:
    static constexpr char kProject[] = "4242";
    static constexpr char kToken[] = "glpat-Xq3vR8sT2uW5yZ1a";

    // Installs the route on `service`; it keeps working after this object is gone.
    explicit FakeGitLab(FakeService &service);

    // The value of the app's "gitlab" service setting.
    QUrl baseUrl() const { return m_service.baseUrl(); }
    // The raw path of the project's release list.
    static QByteArray releasesPath(const QString &project = QString::fromLatin1(kProject));

    // The release list the project answers with (a JSON array); three releases at first.
    void setReleases(const QByteArray &json);
    // Every request gets `reply` until clearScript().
    void script(const Reply &reply);
    void clearScript();

    // One release as GitLab's releases API sends it, with a source archive and `links` asset links.
    static QByteArray release(const QString &tag, const QString &name, const QString &description, int links = 1);
    // `count` releases, newest first, from "v<count>.0" down to "v1.0".
    static QByteArray releaseList(int count, int linksPerRelease = 1);

private:
    struct State;
    FakeService &m_service;
    std::shared_ptr<State> m_state;
};

// The sample run's GitLab: project 4242 with three releases, the newest named "Tavio 9.9".
void setupGitLabService(FakeService &service, const SampleOptions &options);

} // namespace fakes
