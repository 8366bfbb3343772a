/*
 * Builds test data and surroundings for the title page's tests. record loads one of the kit's
 * sample JSON files and overwrites its id, kind, numbers, parent show, year, ČSFD id, trailer and
 * titles from a RecordSpec. page wraps records in a catalogue response, and media, show, season
 * and episode decode records into the kit's types through the platform JSON decoder. AppEnv::start
 * sets the platform's test overrides, builds the settings store and shared state, then calls
 * openHistory, which creates a container over a fresh watch-history file and registers it with the
 * resolver. history is only valid after start has run.
 */
#pragma once

// The title page's tests share these surroundings: catalogue records made from the kit's samples,
// the service container over a watch history on a real file, the shared state, and the settings
// that point the clients at the local fakes.

#include "MirelKit/VxEpisode.h"
#include "MirelKit/VxSeason.h"
#include "MirelKit/VxShow.h"
#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/AppState.h"
#include "Tavio_tvOS/core/Localization.h"
#include "Tavio_tvOS/core/TraktManager.h"
#include "Tavio_tvOS/settings/SettingStore.h"
#include "platform/AppInfo.h"
#include "platform/Config.h"
#include "platform/Device.h"
#include "platform/Json.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace detailtest {

// A catalogue record as the host sends it: the kit's sample record of that kind with the given id,
// kind, show, numbers and, where given, year, ČSFD id and trailer link.
struct RecordSpec {
    // The kind defaults to movie, and each setter returns *this so calls can be chained, as in
    // RecordSpec("e1", "episode").inShow("s1", 2, 5).
    explicit RecordSpec(QString id, QString mediaType = QStringLiteral("movie"))
        : id(std::move(id)), mediaType(std::move(mediaType)) {}
    // When no episode number is given it stays 0, which suits a season record.
    RecordSpec &inShow(QString showId, qint64 seasonNumber, qint64 episodeNumber = 0) {
        tvShowId = std::move(showId);
        season = seasonNumber;
        episode = episodeNumber;
        return *this;
    }
    RecordSpec &withChildren(qint64 n) {
        children = n;
        return *this;
    }
    RecordSpec &withYear(qint64 y) {
        year = y;
        return *this;
    }
    RecordSpec &withCsfd(QString id) {
        csfd = std::move(id);
        return *this;
    }
    RecordSpec &withTrailer(QString link) {
        trailer = std::move(link);
        return *this;
    }

    QString id;
    QString mediaType;
    QString tvShowId;
    qint64 season = 0;
    qint64 episode = 0;
    qint64 children = 0;
    // An unset optional removes that field from the sample, so the sample's own value never takes
    // its place.
    std::optional<qint64> year;
    std::optional<QString> csfd;
    std::optional<QString> trailer;
};

// A season kind reads the season sample, and every other kind, movie and show included, reads the
// episode sample.
inline QJsonObject record(const RecordSpec &spec) {
    const bool season = spec.mediaType == QLatin1String("season");
    QFile file(QStringLiteral(TAVIO_SOURCE_DIR "/MirelKit/resources/samples/%1.json")
                   .arg(season ? QStringLiteral("sample_season") : QStringLiteral("sample_episode")));
    // Every record depends on the sample, so a missing file stops the whole test run with qFatal.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing catalogue sample");
    QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
    QJsonObject source = record.value(QStringLiteral("_source")).toObject();
    QJsonObject labels = source.value(QStringLiteral("info_labels")).toObject();
    labels.insert(QStringLiteral("mediatype"), spec.mediaType);
    // Season and episode are always written, as 0 when not set.
    labels.insert(QStringLiteral("season"), spec.season);
    labels.insert(QStringLiteral("episode"), spec.episode);
    if (spec.year)
        labels.insert(QStringLiteral("year"), *spec.year);
    else
        labels.remove(QStringLiteral("year"));
    source.insert(QStringLiteral("info_labels"), labels);
    // A record without a show gets an empty root_parent string.
    source.insert(QStringLiteral("root_parent"), spec.tvShowId);
    source.insert(QStringLiteral("children_count"), spec.children);
    QJsonObject services = source.value(QStringLiteral("services")).toObject();
    if (spec.csfd)
        services.insert(QStringLiteral("csfd"), *spec.csfd);
    else
        services.remove(QStringLiteral("csfd"));
    source.insert(QStringLiteral("services"), services);
    // The videos array is replaced as a whole: either one trailer entry or empty, so the sample's
    // videos never carry over.
    QJsonArray videos;
    if (spec.trailer)
        videos.append(
            QJsonObject{{QStringLiteral("type"), QStringLiteral("trailer")}, {QStringLiteral("url"), *spec.trailer}});
    source.insert(QStringLiteral("videos"), videos);
    // Titles in the record's labels, so that each item is told apart by its id.
    QJsonArray i18n = source.value(QStringLiteral("i18n_info_labels")).toArray();
    // QJsonArray holds copies, so each label is taken out, changed and put back with replace.
    for (qsizetype i = 0; i < i18n.size(); ++i) {
        QJsonObject label = i18n.at(i).toObject();
        label.insert(QStringLiteral("title"), QStringLiteral("Title %1").arg(spec.id));
        i18n.replace(i, label);
    }
    source.insert(QStringLiteral("i18n_info_labels"), i18n);
    record.insert(QStringLiteral("_source"), source);
    record.insert(QStringLiteral("_id"), spec.id);
    return record;
}

// totalCount is the number of records passed in, so the response looks like a single page that
// holds all of them.
inline QByteArray page(const QList<QJsonObject> &records) {
    QJsonArray data;
    for (const auto &r : records)
        data.append(r);
    return QJsonDocument(
               QJsonObject{{QStringLiteral("totalCount"), int(records.size())}, {QStringLiteral("data"), data}})
        .toJson(QJsonDocument::Compact);
}

inline MirelKit::VxMedia media(const RecordSpec &spec) {
    // The record is serialized and decoded, so it goes through the same parsing as a catalogue
    // response does.
    auto decoded = platform::decodeJson<MirelKit::VxMedia>(QJsonDocument(record(spec)).toJson());
    if (!decoded.ok())
        qFatal("cannot decode a catalogue record: %s", qPrintable(decoded.error().description()));
    return decoded.value();
}
inline MirelKit::VxShow show(const RecordSpec &spec) {
    return MirelKit::VxShow(media(spec));
}
// Calls value() on the result of make without checking it, so the spec must yield a valid season.
inline MirelKit::VxSeason season(const QString &id, const QString &tvShowId, qint64 number, qint64 episodes) {
    return MirelKit::VxSeason::make(
               media(RecordSpec(id, QStringLiteral("season")).inShow(tvShowId, number).withChildren(episodes)))
        .value();
}
inline MirelKit::VxEpisode episode(const QString &id, const QString &tvShowId, qint64 season, qint64 number) {
    return MirelKit::VxEpisode::make(media(RecordSpec(id, QStringLiteral("episode")).inShow(tvShowId, season, number)))
        .value();
}

// The service container and the shared state, registered with the locator as the root screen does.
struct AppEnv {
    QTemporaryDir dir;
    std::unique_ptr<tavio::SettingStore> store;
    std::shared_ptr<tavio::AppState> appState;
    std::shared_ptr<tavio::AppData> appData;

    void start(const QUrl &catalogue) {
        tavio::StringTable::setLocalization(QStringLiteral("en"));
        platform::Config::setForTesting(QStringLiteral("services/catalogue"), catalogue.toString());
        platform::AppInfo::setPathForTesting(QStringLiteral(TAVIO_TEST_DATA_DIR "/Info.plist"));
        platform::Device::setIdentifierForVendorForTesting(QStringLiteral("5B0C7E1A-3F9D-4C2B-8E6A-1D2F3A4B5C6D"));
        store = std::make_unique<tavio::SettingStore>();
        // The two configurations are created with new and then parented to appState, so Qt deletes
        // them together with the shared state.
        auto *configuration = new tavio::InterfaceConfiguration(*store);
        auto *subtitles = new tavio::SubtitlesConfiguration;
        appState = std::make_shared<tavio::AppState>(tavio::ActivityOverlayView::OverlayState::hide(), false,
                                                     configuration, subtitles);
        configuration->setParent(appState.get());
        subtitles->setParent(appState.get());
        // Must come after appState is built, because openHistory registers appState with the
        // resolver.
        openHistory();
    }
    // A new container over a new watch-history file, registered in place of the last one.
    void openHistory() {
        // The counter is static, so it is shared by every AppEnv in the process: files are named
        // Watched-1, Watched-2 and so on, and no container reopens an earlier history.
        static int n = 0;
        appData = std::make_shared<tavio::AppData>(tavio::TraktManager::shared(),
                                                   dir.filePath(QStringLiteral("Watched-%1.sqlite").arg(++n)));
        auto &resolver = tavio::Resolver::shared();
        resolver.add(appState);
        resolver.add(appData);
        resolver.add(appData->vxService);
        resolver.add(appData->webshare);
    }
    // Dereferences appData without a check, so start must have run first.
    tavio::WatchedDataService &history() const { return *appData->coreDataService; }
};

} // namespace detailtest
