/*
 * Builds catalogue items for tests by loading a sample record from the kit's source folder,
 * overwriting its id, media type, show id, season and episode numbers and child count, and
 * decoding the edited JSON with the same decoder the service uses. The episode, season and show
 * helpers all go through media with fixed sample names and fill only the numbers that matter for
 * their kind.
 */
#pragma once

#include "MirelKit/VxEpisode.h"
#include "MirelKit/VxSeason.h"
#include "MirelKit/VxShow.h"
#include "platform/Json.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace testing_history {

// Catalogue items with chosen ids and numbers, decoded from the kit's sample records the way the
// catalogue service decodes its answers.
inline MirelKit::VxMedia media(const QString &sample, const QString &id, const QString &mediaType,
                               const QString &tvShowId, qint64 season, qint64 episode, qint64 children) {
    // The sample name is the file's base name; an unknown name stops the whole test run through
    // qFatal instead of returning an empty item.
    QFile file(QStringLiteral(TAVIO_SOURCE_DIR "/MirelKit/resources/samples/%1.json").arg(sample));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing catalogue sample %s", qPrintable(sample));
    QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
    // QJsonObject values are copies, so each nested object edited below has to be inserted back
    // into its parent, inner to outer, or the edits are lost.
    QJsonObject source = record.value(QStringLiteral("_source")).toObject();
    QJsonObject labels = source.value(QStringLiteral("info_labels")).toObject();
    labels.insert(QStringLiteral("mediatype"), mediaType);
    labels.insert(QStringLiteral("season"), season);
    labels.insert(QStringLiteral("episode"), episode);
    source.insert(QStringLiteral("info_labels"), labels);
    source.insert(QStringLiteral("root_parent"), tvShowId);
    source.insert(QStringLiteral("children_count"), children);
    record.insert(QStringLiteral("_source"), source);
    record.insert(QStringLiteral("_id"), id);
    // The record is turned back into JSON text so it passes through the real decoding path,
    // required fields and all.
    auto decoded = platform::decodeJson<MirelKit::VxMedia>(QJsonDocument(record).toJson());
    if (!decoded.ok())
        qFatal("cannot decode a catalogue sample: %s", qPrintable(decoded.error().description()));
    return decoded.value();
}

// Children count is 0, so for example episode("e1", "tv", 1, 1) decodes to an episode of show
// "tv", season 1, number 1.
inline MirelKit::VxEpisode episode(const QString &id, const QString &tvShowId, qint64 seasonNumber, qint64 number) {
    return MirelKit::VxEpisode::make(media(QStringLiteral("sample_episode"), id, QStringLiteral("episode"), tvShowId,
                                           seasonNumber, number, 0))
        .value();
}

// The episode label is 0 and the episode count goes into children_count, which is where the season
// takes its total from.
inline MirelKit::VxSeason season(const QString &id, const QString &tvShowId, qint64 number, qint64 episodesCount) {
    return MirelKit::VxSeason::make(
               media(QStringLiteral("sample_season"), id, QStringLiteral("season"), tvShowId, number, 0, episodesCount))
        .value();
}

// A show has no parent id and fixed numbers 1 and 1; only the id and the media text, such as
// "movie" or "tvshow", vary.
inline MirelKit::VxShow show(const QString &id, const QString &mediaType) {
    return MirelKit::VxShow(media(QStringLiteral("sample_episode"), id, mediaType, {}, 1, 1, 0));
}

} // namespace testing_history
