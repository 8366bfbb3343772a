#pragma once

#include "tests/fuzz/FuzzTarget.h"

#include "MirelKit/VxEpisode.h"
#include "MirelKit/VxFilterResult.h"
#include "MirelKit/VxSeason.h"
#include "MirelKit/VxShow.h"

namespace fuzz {

// Every display value the screens read from an item.
inline void readDisplayValues(const MirelKit::VxMediaItem &item) {
    using MirelKit::VxImageSize;
    (void)item.title();
    (void)item.desc();
    (void)item.audioDescription();
    (void)item.durationDescription();
    (void)item.subtitlesDescription();
    (void)item.genresDescription();
    (void)item.yearDescription();
    for (VxImageSize size : {VxImageSize::small, VxImageSize::medium, VxImageSize::big}) {
        if (const auto poster = item.poster())
            (void)poster->getURL(size);
        if (const auto fanart = item.fanart())
            (void)fanart->getURL(size);
        (void)item.logo().getURL(size);
        (void)item.thumb().getURL(size);
    }
    (void)item.banner();
}

// A record as a show, and as a season and an episode where it validates as one.
inline void readItems(const MirelKit::VxMedia &media) {
    readDisplayValues(MirelKit::VxShow(media));
    if (const auto season = MirelKit::VxSeason::make(media))
        readDisplayValues(season.value());
    if (const auto episode = MirelKit::VxEpisode::make(media))
        readDisplayValues(episode.value());
}

} // namespace fuzz
