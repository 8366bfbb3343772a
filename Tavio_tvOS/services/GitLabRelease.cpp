/*
 * Decodes one release object from the GitLab releases API into GitLabRelease and the structs
 * nested in it. GitLabRelease::fromJson is the entry point; Author, Commit, Assets with its Source
 * list, Evidence and Links are decoded for the members it reads. Each decoder reads its fields
 * through platform::JsonObject. A required field must be present and non-null, while an optional
 * field may be missing or null.
 */
#include "Tavio_tvOS/services/GitLabRelease.h"

using namespace Qt::Literals::StringLiterals;

namespace tavio {

// The braces fill the members in declaration order: id, name, username, state, avatarURL, webURL.
// Reordering the fields in the header would silently swap these strings.
Author Author::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    return {o.required<qint64>("id"_L1),     o.required<QString>("name"_L1),       o.required<QString>("username"_L1),
            o.required<QString>("state"_L1), o.required<QString>("avatar_url"_L1), o.required<QString>("web_url"_L1)};
}

// Named assignments keep this decoder independent of the field order in Commit.
Commit Commit::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    Commit c;
    c.id = o.required<QString>("id"_L1);
    c.shortID = o.required<QString>("short_id"_L1);
    c.createdAt = o.required<QString>("created_at"_L1);
    c.parentIDS = o.required<QList<QString>>("parent_ids"_L1);
    c.title = o.required<QString>("title"_L1);
    c.message = o.required<QString>("message"_L1);
    c.authorName = o.required<QString>("author_name"_L1);
    c.authorEmail = o.required<QString>("author_email"_L1);
    c.authoredDate = o.required<QString>("authored_date"_L1);
    c.committerName = o.required<QString>("committer_name"_L1);
    c.committerEmail = o.required<QString>("committer_email"_L1);
    c.committedDate = o.required<QString>("committed_date"_L1);
    c.webURL = o.required<QString>("web_url"_L1);
    return c;
}

Source Source::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    return {o.required<QString>("format"_L1), o.required<QString>("url"_L1)};
}

// The count is stored as sent and is not compared with the lists. Links are kept as JSONAny
// because their shape is not decoded.
Assets Assets::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    return {o.required<qint64>("count"_L1), o.required<QList<Source>>("sources"_L1),
            o.required<QList<JSONAny>>("links"_L1)};
}

Evidence Evidence::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    return {o.required<QString>("sha"_L1), o.required<QString>("filepath"_L1), o.required<QString>("collected_at"_L1)};
}

Links Links::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    return {o.required<QString>("self"_L1), o.required<QString>("edit_url"_L1)};
}

// "description" fills welcomeDescription. Only description_html, author, commit, assets and _links
// may be missing or null. Evidences is required, so a release whose JSON lacks that key fails to
// decode, although an empty array is accepted.
GitLabRelease GitLabRelease::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    GitLabRelease r;
    r.name = o.required<QString>("name"_L1);
    r.tagName = o.required<QString>("tag_name"_L1);
    r.welcomeDescription = o.required<QString>("description"_L1);
    r.descriptionHTML = o.optional<QString>("description_html"_L1);
    r.createdAt = o.required<QString>("created_at"_L1);
    r.releasedAt = o.required<QString>("released_at"_L1);
    r.author = o.optional<Author>("author"_L1);
    r.commit = o.optional<Commit>("commit"_L1);
    r.upcomingRelease = o.required<bool>("upcoming_release"_L1);
    r.commitPath = o.required<QString>("commit_path"_L1);
    r.tagPath = o.required<QString>("tag_path"_L1);
    r.assets = o.optional<Assets>("assets"_L1);
    r.evidences = o.required<QList<Evidence>>("evidences"_L1);
    r.links = o.optional<Links>("_links"_L1);
    return r;
}

} // namespace tavio
