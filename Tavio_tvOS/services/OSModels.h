#pragma once

#include "platform/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace tavio {

// Answers of the OpenSubtitles REST API. Keys are matched exactly as listed; every field is optional
// unless noted, and a present value of the wrong JSON type fails the whole answer.

struct OSUser {
    std::optional<QString> jti;
    std::optional<qint64> allowedDownloads;
    std::optional<QString> level;
    std::optional<qint64> userID;
    std::optional<bool> extInstalled;
    std::optional<bool> vip;

    static OSUser fromJson(const platform::JsonValue &value);
};

// The answer to a login.
struct OSLoginResult {
    std::optional<OSUser> user;
    std::optional<QString> token;
    std::optional<qint64> status;

    static OSLoginResult fromJson(const platform::JsonValue &value);
};

struct Uploader {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QString> rank;

    static Uploader fromJson(const platform::JsonValue &value);
};

// The title a subtitle belongs to.
struct FeatureDetails {
    std::optional<qint64> featureID;
    std::optional<QString> featureType;
    std::optional<qint64> year;
    std::optional<QString> title;
    std::optional<QString> movieName;
    std::optional<qint64> imdbid;
    std::optional<qint64> tmdbid;

    static FeatureDetails fromJson(const platform::JsonValue &value);
};

struct RelatedLinks {
    std::optional<QString> label;
    std::optional<QString> url;
    std::optional<QString> imgURL;

    static RelatedLinks fromJson(const platform::JsonValue &value);
};

// One downloadable file of a subtitle entry.
struct File {
    std::optional<qint64> id;        // "file_id"
    std::optional<qint64> cdNumber;  // "cd_number"
    std::optional<QString> fileName; // "file_name"

    static File fromJson(const platform::JsonValue &value);
};

// The description of one subtitle entry.
struct Attributes {
    std::optional<QString> language;
    std::optional<qint64> downloadCount;
    std::optional<qint64> newDownloadCount;
    std::optional<bool> hearingImpaired;
    std::optional<bool> hd;
    std::optional<QString> format;
    std::optional<double> fps;
    std::optional<qint64> votes;
    std::optional<qint64> points;
    std::optional<double> ratings;
    std::optional<bool> fromTrusted;
    std::optional<bool> autoTranslation;
    std::optional<bool> aiTranslated;
    std::optional<QString> machineTranslated;
    std::optional<QDateTime> uploadDate; // sent as seconds since 2001-01-01 00:00:00 UTC
    std::optional<QString> release;
    std::optional<QString> comments;
    std::optional<qint64> legacySubtitleID;
    std::optional<Uploader> uploader;
    std::optional<FeatureDetails> featureDetails;
    std::optional<QString> url;
    std::optional<RelatedLinks> relatedLinks;
    std::optional<QList<File>> files;
    std::optional<QString> subtitleID;

    static Attributes fromJson(const platform::JsonValue &value);
};

// One subtitle entry of a search.
struct OSData {
    std::optional<QString> id;
    std::optional<QString> type;
    std::optional<Attributes> attributes;

    static OSData fromJson(const platform::JsonValue &value);
};

// The answer to a subtitle search; "data" is required.
struct OSFindResult {
    std::optional<qint64> totalPages;
    std::optional<qint64> totalCount;
    std::optional<qint64> page;
    QList<OSData> data;

    static OSFindResult fromJson(const platform::JsonValue &value);
};

// The answer to a download request, plus what the client adds.
struct OSDownload {
    std::optional<QString> link;
    std::optional<QString> fname; // "file_name"
    std::optional<qint64> requests;
    std::optional<qint64> allowed;
    std::optional<qint64> remaining;
    std::optional<QString> message;
    bool added = false;              // never read from the answer
    std::optional<QString> langName; // set by the client, never read from the answer

    static OSDownload fromJson(const platform::JsonValue &value);

    // The link as a URL to fetch: only an absolute http or https URL counts, so an answer can never
    // point a download at a local file or another protocol.
    std::optional<QUrl> downloadURL() const;
};

// The time stamps of the answers: seconds since 2001-01-01 00:00:00 UTC.
QDateTime dateFromReferenceSeconds(const platform::JsonValue &value);

} // namespace tavio

template <> struct platform::JsonCodec<QDateTime> {
    static QDateTime decode(const platform::JsonValue &v) { return tavio::dateFromReferenceSeconds(v); }
};
