#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace fakes {

// Catalogue records as the fake catalogue serves them.
struct CatalogueRecords {
    QList<QJsonObject> titles;              // listed by the category pages, in this order
    QList<QJsonObject> children;            // seasons and episodes, reachable by id only
    QHash<QString, QByteArray> parentPages; // parent id -> the page of its seasons or episodes
    QByteArray defaultStreams;              // the stream list of a record without one of its own; empty: "[]"
    // Category listings go on past the titles with copies under fresh ids, so a page of any size can
    // be asked for; off, a listing ends with its last title.
    bool repeatPastEnd = true;
};

// A picture the sample artwork host draws: a poster, captioned with its title, a backdrop or a face
// (without one: the app writes the title over a backdrop and the name under a face).
struct SampleArtwork {
    QByteArray path;
    QSize size;
    QString caption; // empty: none
};

// A ČSFD film page of a sample title: the ids its related and similar blocks link to.
struct SampleFilmPage {
    QString id;
    QString title;
    QStringList related;
    QStringList similar;
};

// The sample run's catalogue: a shelf of invented movies, concerts and TV shows (rich enough for
// several different rows), every title with a full page (plot, cast, artwork, trailer, related
// titles) that plays, every TV show with seasons and episodes, one season announced without any.
// Every listing ends with its last title. Pictures are on the local artwork host at `imagesBase`
// (paths only when it is empty).
struct SampleCatalogue {
    CatalogueRecords records;
    QList<SampleArtwork> artwork;    // what the artwork host must serve for these records
    QList<SampleFilmPage> filmPages; // what the ČSFD host must serve for them
};
SampleCatalogue sampleCatalogue(const QUrl &imagesBase);

} // namespace fakes
