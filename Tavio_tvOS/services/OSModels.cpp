/*
 * Decodes OpenSubtitles API answers into the model structs. Each fromJson reads the value as an
 * object and fills its fields with typed lookups by exact key, so nested objects and lists are
 * read by the same lookups as plain fields. Time stamps go through dateFromReferenceSeconds, which
 * the QDateTime codec in the header calls for every QDateTime field. OSDownload::downloadURL turns
 * a decoded link into a URL to fetch.
 */
#include "Tavio_tvOS/services/OSModels.h"

#include "platform/WebUrl.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace tavio {

// The value is read as a double, so fractional seconds survive: 1.0005 becomes 1000.5 ms, and
// llround makes that 1001 ms.
QDateTime dateFromReferenceSeconds(const platform::JsonValue &value) {
    const double seconds = value.toDouble();
    // Beyond ±10^11 s (some 3000 years) no date is meant; refuse it rather than overflow.
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e11)
        value.fail(QStringLiteral("the time stamp %1 is out of range").arg(seconds));
    // Built once on first call; a stamp of 0 is this instant itself.
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    // The range check caps seconds * 1000 at 1e14 ms, far inside qint64, so llround cannot
    // overflow. For example, 86400.25 gives 86400250 ms, which is 2001-01-02 00:00:00.250 UTC.
    return reference.addMSecs(qint64(std::llround(seconds * 1000.0)));
}

OSUser OSUser::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    // Brace order must follow OSUser's member order (jti, allowedDownloads, level, userID,
    // extInstalled, vip); reordering the members would silently swap values of the same type.
    return {o.optional<QString>("jti"_L1),   o.optional<qint64>("allowedDownloads"_L1), o.optional<QString>("level"_L1),
            o.optional<qint64>("userID"_L1), o.optional<bool>("extInstalled"_L1),       o.optional<bool>("vip"_L1)};
}

OSLoginResult OSLoginResult::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    // "user" is read through the OSUser decoder, so a present "user" of the wrong shape fails the
    // login answer.
    return {o.optional<OSUser>("user"_L1), o.optional<QString>("token"_L1), o.optional<qint64>("status"_L1)};
}

Uploader Uploader::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    return {o.optional<qint64>("id"_L1), o.optional<QString>("name"_L1), o.optional<QString>("rank"_L1)};
}

FeatureDetails FeatureDetails::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    return {o.optional<qint64>("featureID"_L1), o.optional<QString>("featureType"_L1), o.optional<qint64>("year"_L1),
            o.optional<QString>("title"_L1),    o.optional<QString>("movieName"_L1),   o.optional<qint64>("imdbid"_L1),
            o.optional<qint64>("tmdbid"_L1)};
}

RelatedLinks RelatedLinks::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    return {o.optional<QString>("label"_L1), o.optional<QString>("url"_L1), o.optional<QString>("imgURL"_L1)};
}

File File::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    // The answer's snake_case keys land in the camelCase fields id, cdNumber and fileName.
    return {o.optional<qint64>("file_id"_L1), o.optional<qint64>("cd_number"_L1), o.optional<QString>("file_name"_L1)};
}

Attributes Attributes::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    // Each field is set by name rather than by brace order, so the long member list can be
    // reordered safely; absent keys leave nullopt.
    Attributes a;
    a.language = o.optional<QString>("language"_L1);
    a.downloadCount = o.optional<qint64>("downloadCount"_L1);
    a.newDownloadCount = o.optional<qint64>("newDownloadCount"_L1);
    a.hearingImpaired = o.optional<bool>("hearingImpaired"_L1);
    a.hd = o.optional<bool>("hd"_L1);
    a.format = o.optional<QString>("format"_L1);
    a.fps = o.optional<double>("fps"_L1);
    a.votes = o.optional<qint64>("votes"_L1);
    a.points = o.optional<qint64>("points"_L1);
    a.ratings = o.optional<double>("ratings"_L1);
    a.fromTrusted = o.optional<bool>("fromTrusted"_L1);
    a.autoTranslation = o.optional<bool>("autoTranslation"_L1);
    a.aiTranslated = o.optional<bool>("aiTranslated"_L1);
    a.machineTranslated = o.optional<QString>("machineTranslated"_L1);
    // This goes through the QDateTime codec, so a stamp beyond ±1e11 seconds fails the whole
    // entry.
    a.uploadDate = o.optional<QDateTime>("uploadDate"_L1);
    a.release = o.optional<QString>("release"_L1);
    a.comments = o.optional<QString>("comments"_L1);
    a.legacySubtitleID = o.optional<qint64>("legacySubtitleID"_L1);
    a.uploader = o.optional<Uploader>("uploader"_L1);
    a.featureDetails = o.optional<FeatureDetails>("featureDetails"_L1);
    a.url = o.optional<QString>("url"_L1);
    a.relatedLinks = o.optional<RelatedLinks>("relatedLinks"_L1);
    // Each element of "files" is decoded as a File; one bad element fails the list.
    a.files = o.optional<QList<File>>("files"_L1);
    a.subtitleID = o.optional<QString>("subtitleID"_L1);
    return a;
}

OSData OSData::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    return {o.optional<QString>("id"_L1), o.optional<QString>("type"_L1), o.optional<Attributes>("attributes"_L1)};
}

OSFindResult OSFindResult::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    // The only required key in these models: a missing "data" fails the search answer, while the
    // three counters may be absent.
    return {o.optional<qint64>("totalPages"_L1), o.optional<qint64>("totalCount"_L1), o.optional<qint64>("page"_L1),
            o.required<QList<OSData>>("data"_L1)};
}

OSDownload OSDownload::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    // added and langName keep their defaults (false and nullopt); the client fills langName later.
    OSDownload d;
    d.link = o.optional<QString>("link"_L1);
    // The key is "file_name", stored in fname.
    d.fname = o.optional<QString>("file_name"_L1);
    d.requests = o.optional<qint64>("requests"_L1);
    d.allowed = o.optional<qint64>("allowed"_L1);
    d.remaining = o.optional<qint64>("remaining"_L1);
    d.message = o.optional<QString>("message"_L1);
    return d;
}

std::optional<QUrl> OSDownload::downloadURL() const {
    // The absent-or-present link is handed over as it is; webURL decides what counts as a URL.
    return platform::webURL(link);
}

} // namespace tavio
