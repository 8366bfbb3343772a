#pragma once

#include "MirelKit/VxSource.h"

#include <QList>
#include <QString>

#include <optional>

namespace MirelKit {

// What every catalogue item (VxShow, VxSeason, VxEpisode) holds, and the display values the screens
// read from it. The display values are worked out from the stored record on every call. Items of one
// type are equal, and hash alike, exactly when their ids are equal.
class VxMediaItem {
public:
    virtual ~VxMediaItem() = default;

    virtual const QString &id() const = 0;
    virtual const VxSource &source() const = 0;
    virtual VxMediaType mediaType() const = 0;
    virtual const std::optional<VxI18NInfoLabels> &enInfoLabels() const = 0;
    // The labels in the device language, else in English.
    virtual const std::optional<VxI18NInfoLabels> &locInfoLabels() const = 0;
    virtual QString title() const = 0;

    // The plot of the device-language labels (no English fallback).
    std::optional<QString> desc() const;
    const std::optional<VxRatings> &ratings() const { return source().ratings(); }
    // The first "trailer" video whose url contains "youtube".
    std::optional<QString> trailer() const { return source().trailerURL(); }
    std::optional<qint64> year() const { return source().infoLabels().year(); }
    const QList<VxCast> &cast() const { return source().cast(); }

    // Artwork of the device-language labels, else of the English ones.
    std::optional<VxSizableImageURL> poster() const;
    std::optional<VxSizableImageURL> fanart() const;
    VxBannerSizableImageURL banner() const;
    VxSizableImageURL logo() const; // the clear logo
    VxSizableImageURL thumb() const;

    // "CS, EN": the audio languages in capitals; none without an audio language map.
    std::optional<QString> audioDescription() const;
    // "1h 30m" from 3600 seconds up, "59m" below ("1 h 30 min" in Czech and Slovak); none without one.
    std::optional<QString> durationDescription() const;
    std::optional<QString> subtitlesDescription() const;
    // "Genre: Drama, Comedy" with the kit's texts for the genres (a genre without one as received).
    std::optional<QString> genresDescription() const;
    std::optional<QString> yearDescription() const;

protected:
    VxMediaItem() = default;
    VxMediaItem(const VxMediaItem &) = default;
    VxMediaItem(VxMediaItem &&) = default;
    VxMediaItem &operator=(const VxMediaItem &) = default;
    VxMediaItem &operator=(VxMediaItem &&) = default;
};

} // namespace MirelKit
