#pragma once

#include "Tavio_tvOS/services/JSONAny.h"
#include "platform/Json.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavio {

// One release of a GitLab project, as the releases API sends it. Required members must be present
// and non-null; optional ones may be missing or null, but a present value must decode completely.
// Time stamps and URLs stay text.

struct Author {
    qint64 id = 0;
    QString name;
    QString username;
    QString state;
    QString avatarURL;
    QString webURL;

    static Author fromJson(const platform::JsonValue &value);
};

struct Commit {
    QString id;
    QString shortID;
    QString createdAt;
    QStringList parentIDS;
    QString title;
    QString message;
    QString authorName;
    QString authorEmail;
    QString authoredDate;
    QString committerName;
    QString committerEmail;
    QString committedDate;
    QString webURL;

    static Commit fromJson(const platform::JsonValue &value);
};

struct Source {
    QString format;
    QString url;

    static Source fromJson(const platform::JsonValue &value);
};

struct Assets {
    qint64 count = 0; // as sent, not checked against the lists
    QList<Source> sources;
    QList<JSONAny> links;

    static Assets fromJson(const platform::JsonValue &value);
};

struct Evidence {
    QString sha;
    QString filepath;
    QString collectedAt;

    static Evidence fromJson(const platform::JsonValue &value);
};

struct Links {
    QString linksSelf; // "self"
    QString editURL;

    static Links fromJson(const platform::JsonValue &value);
};

struct GitLabRelease {
    QString name;
    QString tagName;
    QString welcomeDescription; // "description"
    // "description_html": GitLab sends it only when asked to render the description, which the
    // release check does not do, so it may be missing.
    std::optional<QString> descriptionHTML;
    QString createdAt;
    QString releasedAt;
    std::optional<Author> author;
    std::optional<Commit> commit;
    bool upcomingRelease = false;
    QString commitPath;
    QString tagPath;
    std::optional<Assets> assets;
    QList<Evidence> evidences;
    std::optional<Links> links; // "_links"

    static GitLabRelease fromJson(const platform::JsonValue &value);
};

} // namespace tavio
