#include "MirelKit/VxMediaItem.h"

#include "MirelKit/resource_bundle_accessor.h"
#include "platform/TextIsolation.h"

using namespace Qt::StringLiterals;

namespace MirelKit {

namespace {

// The field of the device-language artwork, else of the English artwork.
template <class Field, class Getter> std::optional<Field> artwork(const VxMediaItem &item, Getter getter) {
    for (const auto *labels : {&item.locInfoLabels(), &item.enInfoLabels()}) {
        if (*labels && (*labels)->art()) {
            if (const std::optional<Field> &value = ((*(*labels)->art()).*getter)())
                return value;
        }
    }
    return std::nullopt;
}

std::optional<QString> languagesDescription(const std::optional<QStringList> &map) {
    if (!map)
        return std::nullopt;
    // Each code is the catalogue's: one that could turn the line's direction is isolated.
    QStringList upper;
    for (const QString &code : *map)
        upper.append(platform::isolated(code.toUpper()));
    return upper.join(u", "_s);
}

// The languages of one kind of track: languages.audio.map or languages.subtitles.map.
template <class Track>
std::optional<QStringList> languageMap(const VxSource &source,
                                       const std::optional<Track> &(VxLanguages::*track)() const) {
    const auto &available = source.availableStreams();
    if (!available || !available->languages() || !((*available->languages()).*track)())
        return std::nullopt;
    return ((*available->languages()).*track)()->map();
}

} // namespace

std::optional<QString> VxMediaItem::desc() const {
    return locInfoLabels() ? locInfoLabels()->plot() : std::nullopt;
}

std::optional<VxSizableImageURL> VxMediaItem::poster() const {
    return artwork<VxSizableImageURL>(*this, &VxArt::poster);
}

std::optional<VxSizableImageURL> VxMediaItem::fanart() const {
    return artwork<VxSizableImageURL>(*this, &VxArt::fanart);
}

VxBannerSizableImageURL VxMediaItem::banner() const {
    return artwork<VxBannerSizableImageURL>(*this, &VxArt::banner).value_or(VxBannerSizableImageURL::empty());
}

VxSizableImageURL VxMediaItem::logo() const {
    return artwork<VxSizableImageURL>(*this, &VxArt::clearlogo).value_or(VxSizableImageURL::empty());
}

VxSizableImageURL VxMediaItem::thumb() const {
    return artwork<VxSizableImageURL>(*this, &VxArt::thumb).value_or(VxSizableImageURL::empty());
}

std::optional<QString> VxMediaItem::audioDescription() const {
    return languagesDescription(languageMap(source(), &VxLanguages::audio));
}

std::optional<QString> VxMediaItem::subtitlesDescription() const {
    return languagesDescription(languageMap(source(), &VxLanguages::subtitles));
}

std::optional<QString> VxMediaItem::durationDescription() const {
    const std::optional<qint64> seconds = source().infoLabels().duration();
    if (!seconds)
        return std::nullopt;
    // Abbreviated units with zero units kept, in the device's language.
    const bool english = currentDeviceLanguage() == VxDeviceLanguage::en;
    const QString h = english ? u"h"_s : u" h"_s;
    const QString m = english ? u"m"_s : u" min"_s;
    const qint64 minutes = *seconds / 60;
    if (*seconds >= 3600)
        return QString::number(minutes / 60) + h + u' ' + QString::number(minutes % 60) + m;
    return QString::number(minutes) + m;
}

std::optional<QString> VxMediaItem::genresDescription() const {
    const std::optional<QStringList> &genres = source().infoLabels().genre();
    if (!genres)
        return std::nullopt;
    QStringList texts;
    for (const QString &genre : *genres) {
        const QString key = u"mirelKit.genre."_s + QString(genre).replace(u' ', u'-').toLower();
        const QString found = localized(key); // prints the hint line when the kit has no text
        // A genre the kit has no text for is the catalogue's own: isolated where it could turn the line.
        const QString text = found == key ? platform::isolated(genre) : found;
        if (!texts.contains(text))
            texts.append(text);
    }
    return localized(u"mirelKit.genre"_s) + u": "_s + texts.join(u", "_s);
}

std::optional<QString> VxMediaItem::yearDescription() const {
    const std::optional<qint64> year = this->year();
    return year ? std::optional(QString::number(*year)) : std::nullopt;
}

} // namespace MirelKit
