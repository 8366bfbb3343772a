/*
 * Fakes one GitLab project's releases endpoint. The constructor installs a single GET route whose
 * closure shares a State with this object through a shared_ptr, so setReleases, script and
 * clearScript change what later requests get. On each request the route returns the scripted reply
 * if one is set. Otherwise it checks the PRIVATE-TOKEN header against kToken and then answers with
 * the stored release JSON. releaseObject builds each release in GitLab's shape from a tag, name,
 * description and link count, and release and releaseList serialize it compactly.
 */
#include "tests/fakes/FakeGitLab.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

#include <optional>

namespace fakes {

// Guarded by the mutex; releases holds raw JSON bytes that are sent as they are, and script, while
// set, replaces every answer.
struct FakeGitLab::State {
    QMutex mutex;
    QByteArray releases;
    std::optional<Reply> script;
};

namespace {

// Builds GitLab's error shape, a compact object with only a "message" key, for example
// {"message":"401 Unauthorized"} with status 401.
Reply message(int status, const QString &text) {
    return Reply::withBody(QJsonDocument(QJsonObject{{QStringLiteral("message"), text}}).toJson(QJsonDocument::Compact),
                           "application/json", status);
}

QJsonObject releaseObject(const QString &tag, const QString &name, const QString &description, int links) {
    const QString web = QStringLiteral("https://gitlab.example/tavio/tavio");
    const QJsonObject author{{QStringLiteral("id"), 17},
                             {QStringLiteral("username"), QStringLiteral("jnovak")},
                             {QStringLiteral("name"), QStringLiteral("Jan Novák")},
                             {QStringLiteral("state"), QStringLiteral("active")},
                             {QStringLiteral("locked"), false},
                             {QStringLiteral("avatar_url"), QStringLiteral("https://gitlab.example/uploads/17.png")},
                             {QStringLiteral("web_url"), QStringLiteral("https://gitlab.example/jnovak")}};
    // The commit id is a fixed prefix plus the tag's last two characters, left-padded with '0' if
    // the tag is shorter, so the one-character tag "5" gives "05". The short id, the commit paths
    // and the evidence sha are all derived from it.
    const QString sha = QStringLiteral("e8cbb845ae5a53a2fef2938cf63cf82efc10d9") + tag.right(2).rightJustified(2, u'0');
    const QJsonObject commit{{QStringLiteral("id"), sha},
                             {QStringLiteral("short_id"), sha.left(8)},
                             {QStringLiteral("created_at"), QStringLiteral("2026-11-02T10:20:29.000+01:00")},
                             {QStringLiteral("parent_ids"), QJsonArray{QStringLiteral("a1b2c3d4e5f6")}},
                             {QStringLiteral("title"), QStringLiteral("Release ") + tag},
                             {QStringLiteral("message"), QStringLiteral("Release ") + tag + u'\n'},
                             {QStringLiteral("author_name"), QStringLiteral("Jan Novák")},
                             {QStringLiteral("author_email"), QStringLiteral("jan@example.cz")},
                             {QStringLiteral("authored_date"), QStringLiteral("2026-11-02T10:20:29.000+01:00")},
                             {QStringLiteral("committer_name"), QStringLiteral("Jan Novák")},
                             {QStringLiteral("committer_email"), QStringLiteral("jan@example.cz")},
                             {QStringLiteral("committed_date"), QStringLiteral("2026-11-02T10:20:29.000+01:00")},
                             {QStringLiteral("trailers"), QJsonObject{}},
                             {QStringLiteral("web_url"), web + QStringLiteral("/-/commit/") + sha}};
    QJsonArray sources;
    // Every release gets two source archives, zip and tar.gz, named "tavio-<tag>.<format>".
    for (const QString &format : {QStringLiteral("zip"), QStringLiteral("tar.gz")})
        sources.append(QJsonObject{{QStringLiteral("format"), format},
                                   {QStringLiteral("url"), web + QStringLiteral("/-/archive/") + tag +
                                                               QStringLiteral("/tavio-") + tag + u'.' + format}});
    QJsonArray assetLinks;
    // Asset link i gets id 100 + i, a .deb name built from the tag and i, and package and direct
    // download addresses built from them; a links value of 0 gives an empty array.
    for (int i = 0; i < links; ++i)
        assetLinks.append(QJsonObject{
            {QStringLiteral("id"), 100 + i},
            {QStringLiteral("name"), QStringLiteral("tavio-%1-%2.deb").arg(tag).arg(i)},
            {QStringLiteral("url"), web + QStringLiteral("/-/package_files/%1/download").arg(100 + i)},
            {QStringLiteral("direct_asset_url"), web + QStringLiteral("/-/releases/%1/downloads/%2").arg(tag).arg(i)},
            {QStringLiteral("link_type"), QStringLiteral("package")}});
    // The assets count covers sources and links together, so with one link it is 3.
    return {
        {QStringLiteral("name"), name},
        {QStringLiteral("tag_name"), tag},
        {QStringLiteral("description"), description},
        {QStringLiteral("created_at"), QStringLiteral("2026-11-02T10:21:00.000Z")},
        {QStringLiteral("released_at"), QStringLiteral("2026-11-02T10:21:00.000Z")},
        {QStringLiteral("upcoming_release"), false},
        {QStringLiteral("author"), author},
        {QStringLiteral("commit"), commit},
        {QStringLiteral("commit_path"), QStringLiteral("/tavio/tavio/-/commit/") + sha},
        {QStringLiteral("tag_path"), QStringLiteral("/tavio/tavio/-/tags/") + tag},
        {QStringLiteral("assets"), QJsonObject{{QStringLiteral("count"), sources.size() + assetLinks.size()},
                                               {QStringLiteral("sources"), sources},
                                               {QStringLiteral("links"), assetLinks}}},
        {QStringLiteral("evidences"),
         QJsonArray{QJsonObject{{QStringLiteral("sha"), sha + sha.left(8)},
                                {QStringLiteral("filepath"),
                                 web + QStringLiteral("/-/releases/") + tag + QStringLiteral("/evidences/1.json")},
                                {QStringLiteral("collected_at"), QStringLiteral("2026-11-02T10:21:01.000Z")}}}},
        {QStringLiteral("_links"),
         QJsonObject{{QStringLiteral("closed_issues_url"), web + QStringLiteral("/-/issues?state=closed")},
                     {QStringLiteral("edit_url"), web + QStringLiteral("/-/releases/") + tag + QStringLiteral("/edit")},
                     {QStringLiteral("self"), web + QStringLiteral("/-/releases/") + tag}}}};
}

} // namespace

FakeGitLab::FakeGitLab(FakeService &service) : m_service(service), m_state(std::make_shared<State>()) {
    m_state->releases = releaseList(3);
    const auto state = m_state;
    // The scripted reply is checked before the token, so a script also answers requests that have
    // no valid token. The lock is held while the reply is chosen, so a request never sees a
    // half-written releases or script.
    const auto answer = [state](const RecordedRequest &request) {
        QMutexLocker lock(&state->mutex);
        if (state->script)
            return *state->script;
        if (request.header("PRIVATE-TOKEN") != kToken)
            return message(401, QStringLiteral("401 Unauthorized"));
        return Reply::withBody(state->releases);
    };
    service.route("GET", releasesPath(), answer);
}

QByteArray FakeGitLab::releasesPath(const QString &project) {
    // Percent-encodes the project so that a namespaced path like "group/name" becomes the single
    // segment "group%2Fname"; the default "4242" is unchanged.
    return "/api/v4/projects/" + QUrl::toPercentEncoding(project) + "/releases";
}

// Replaces the list under the lock; the bytes are not checked as JSON and are served as given.
void FakeGitLab::setReleases(const QByteArray &json) {
    QMutexLocker lock(&m_state->mutex);
    m_state->releases = json;
}

void FakeGitLab::script(const Reply &reply) {
    QMutexLocker lock(&m_state->mutex);
    m_state->script = reply;
}

void FakeGitLab::clearScript() {
    QMutexLocker lock(&m_state->mutex);
    m_state->script.reset();
}

QByteArray FakeGitLab::release(const QString &tag, const QString &name, const QString &description, int links) {
    return QJsonDocument(releaseObject(tag, name, description, links)).toJson(QJsonDocument::Compact);
}

QByteArray FakeGitLab::releaseList(int count, int linksPerRelease) {
    QJsonArray list;
    // Counts down so the list is newest first: a count of 3 gives v3.0, v2.0, v1.0, and a count of
    // 0 or less gives "[]".
    for (int i = count; i >= 1; --i) {
        const QString tag = QStringLiteral("v%1.0").arg(i);
        list.append(releaseObject(tag, QStringLiteral("Tavio %1.0").arg(i),
                                  QStringLiteral("## Changes in %1\n\n- Faster start\n- Fixes").arg(tag),
                                  linksPerRelease));
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

void setupGitLabService(FakeService &service, const SampleOptions &) {
    FakeGitLab gitLab(service);
    // Parses the default three releases, prepends a "v9.9" release with two links and stores all
    // four, so v9.9 comes first, ahead of v3.0 down to v1.0.
    QJsonArray list = QJsonDocument::fromJson(FakeGitLab::releaseList(3)).array();
    list.prepend(releaseObject(QStringLiteral("v9.9"), QStringLiteral("Tavio 9.9"),
                               QStringLiteral("A newer Tavio is out: faster browsing and a new player overlay."), 2));
    gitLab.setReleases(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

} // namespace fakes
