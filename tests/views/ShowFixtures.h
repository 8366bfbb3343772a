#pragma once

#include "MirelKit/VxShow.h"
#include "platform/Json.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace testing_views {

// A catalogue title with a chosen id, type, title and artwork, decoded from the kit's sample
// record the way the catalogue service decodes its answers. Artwork URLs that contain the host
// name "artworks.thetvdb.com" come back from getURL() as given, so they can point at a local host.
inline MirelKit::VxShow show(const QString &id, const QString &mediaType, const QString &title,
                             const std::optional<QString> &fanart, const std::optional<QString> &poster) {
    QFile file(QStringLiteral(TAVIO_SOURCE_DIR "/MirelKit/resources/samples/sample_episode.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing catalogue sample");
    QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
    QJsonObject source = record.value(QStringLiteral("_source")).toObject();
    QJsonObject labels = source.value(QStringLiteral("info_labels")).toObject();
    labels.insert(QStringLiteral("mediatype"), mediaType);
    source.insert(QStringLiteral("info_labels"), labels);
    QJsonArray i18n;
    for (const QJsonValue &value : source.value(QStringLiteral("i18n_info_labels")).toArray()) {
        QJsonObject language = value.toObject();
        language.insert(QStringLiteral("title"), title);
        QJsonObject art;
        if (fanart)
            art.insert(QStringLiteral("fanart"), *fanart);
        if (poster)
            art.insert(QStringLiteral("poster"), *poster);
        language.insert(QStringLiteral("art"), art);
        i18n.append(language);
    }
    source.insert(QStringLiteral("i18n_info_labels"), i18n);
    record.insert(QStringLiteral("_source"), source);
    record.insert(QStringLiteral("_id"), id);
    auto decoded = platform::decodeJson<MirelKit::VxMedia>(QJsonDocument(record).toJson());
    if (!decoded.ok())
        qFatal("cannot decode a catalogue sample: %s", qPrintable(decoded.error().description()));
    return MirelKit::VxShow(decoded.value());
}

} // namespace testing_views
