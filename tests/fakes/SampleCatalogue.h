#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>

namespace fakes {

// Catalogue records as the fake catalogue serves them.
struct CatalogueRecords {
    QList<QJsonObject> titles;              // listed by the category pages, in this order
    QList<QJsonObject> children;            // seasons and episodes, reachable by id only
    QHash<QString, QByteArray> parentPages; // parent id -> the page of its seasons or episodes
    QByteArray defaultStreams;              // the stream list of a record without one of its own; empty: "[]"
};

// A picture the sample artwork host draws: a poster, a backdrop or a face, captioned with its title
// or name (a backdrop is not: the app writes the title over it).
struct SampleArtwork {
    QByteArray path;
    QSize size;
    QString caption; // empty: none
};

// The sample run's catalogue: the test fixtures and a shelf of invented movies, concerts and shows
// (rich enough for several different rows), every picture moved onto the local artwork host at
// `imagesBase` (left as sent when it is empty). Every title can be played.
struct SampleCatalogue {
    CatalogueRecords records;
    QList<SampleArtwork> artwork; // what the artwork host must serve for these records
};
SampleCatalogue sampleCatalogue(const QUrl &imagesBase);

} // namespace fakes
