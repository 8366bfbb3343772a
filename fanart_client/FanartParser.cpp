/*
 * Turns the service's music JSON into the artist, label and album objects. The anonymous helpers
 * each read one member and return an empty optional when its JSON type or content does not fit, so
 * each field of a result is filled or left absent on its own. The public methods descend: an
 * artist or album answer hands its "albums" object to parseAlbums(), which calls parseAlbum() for
 * each album. Each image list goes to parseImages(), parseCDImages() or parseColorImages(), and
 * all three share fillImage() for the identifier, address and likes. Objects are filled while
 * mutable through the parser's friendship, and the top-level answers are returned as pointers to
 * const.
 */
#include "fanart_client/FanartParser.h"

#include <QHash>

#include <limits>

using namespace Qt::StringLiterals;

namespace FanArtKit {

namespace {

// Any member whose JSON type is not String gives no value; an empty string is still returned as
// one.
std::optional<QString> text(const platform::JsonObject &json, QLatin1StringView key) {
    const platform::JsonValue value = json.member(key);
    if (value.type() != platform::JsonType::String)
        return std::nullopt;
    return value.toString();
}

// A JSON string holding an optional sign and one or more digits 0-9, nothing else, within 64 bits.
std::optional<qint64> integer(const platform::JsonObject &json, QLatin1StringView key) {
    const std::optional<QString> digits = text(json, key);
    if (!digits || digits->isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    const bool negative = digits->front() == u'-';
    if (negative || digits->front() == u'+')
        ++i;
    // A lone sign such as "-" or "+" has no digits and is refused.
    if (i == digits->size())
        return std::nullopt;
    // Accumulated negatively so that the lowest value fits too.
    qint64 value = 0;
    for (; i < digits->size(); ++i) {
        const char16_t c = digits->at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Checks before multiplying, so value * 10 - digit can never leave the 64-bit range. With
        // digit 8 the bound is -922337203685477580, so that value passes and gives the lowest
        // value exactly. With digit 9 the bound is -922337203685477579, so the same value is
        // refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    // "-9223372036854775808" is kept as it is, but "9223372036854775808" also accumulates to the
    // lowest value, which has no positive counterpart and is refused.
    if (!negative) {
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<QUrl> address(const platform::JsonObject &json, QLatin1StringView key) {
    const std::optional<QString> written = text(json, key);
    if (!written || written->isEmpty())
        return std::nullopt;
    // Text that strict parsing rejects gives no value; a scheme or host is not required here.
    QUrl url(*written, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// A non-empty array whose every element is an object.
std::optional<platform::JsonArray> listMember(const platform::JsonObject &json, QLatin1StringView key) {
    const platform::JsonValue value = json.member(key);
    if (value.type() != platform::JsonType::Array)
        return std::nullopt;
    const platform::JsonArray array = value.toArray();
    if (array.size() == 0)
        return std::nullopt;
    // forEach cannot stop early, so the flag stays false after the first non-object. One bad
    // element drops the whole list, not just that element.
    bool allObjects = true;
    array.forEach([&allObjects](const platform::JsonValue &element) {
        allObjects = allObjects && element.type() == platform::JsonType::Object;
    });
    return allObjects ? std::optional(array) : std::nullopt;
}

// An object with at least one member.
std::optional<platform::JsonObject> albumsMember(const platform::JsonObject &json) {
    const platform::JsonValue value = json.member("albums"_L1);
    // An empty object and a non-object both leave the albums absent rather than producing an empty
    // list.
    if (value.type() != platform::JsonType::Object || value.toObject().size() == 0)
        return std::nullopt;
    return value.toObject();
}

// Calls f for every element that is an object; listMember() has already refused arrays with others.
template <class F> void forEachObject(const platform::JsonArray &array, F f) {
    array.forEach([&f](const platform::JsonValue &element) {
        if (element.type() == platform::JsonType::Object)
            f(element.toObject());
    });
}

template <class Parse> auto parsedList(const platform::JsonObject &json, QLatin1StringView key, Parse parse) {
    const std::optional<platform::JsonArray> array = listMember(json, key);
    // The field stays absent when listMember() refuses the member; otherwise the parse function
    // receives the whole array, so three objects give three images.
    return array ? std::optional(parse(*array)) : std::nullopt;
}

} // namespace

std::shared_ptr<const MusicArtistArt> FanartParser::parseMusicArtist(const platform::JsonObject &json) const {
    // The constructor is private and reachable through friendship; the object is filled here and
    // only then returned as const.
    std::shared_ptr<MusicArtistArt> artist(new MusicArtistArt);
    // Captures this so that the template parsedList() can call the member function.
    const auto images = [this](const platform::JsonArray &array) { return parseImages(array); };
    artist->m_name = text(json, "name"_L1);
    // Artist and album answers take their identifier from "mbid_id", while a label's comes from
    // "id".
    artist->m_musicID = text(json, "mbid_id"_L1);
    artist->m_backgrounds = parsedList(json, "artistbackground"_L1, images);
    artist->m_thumbnails = parsedList(json, "artistthumb"_L1, images);
    artist->m_logos = parsedList(json, "musiclogo"_L1, images);
    artist->m_logosHD = parsedList(json, "hdmusiclogo"_L1, images);
    artist->m_banners = parsedList(json, "musicbanner"_L1, images);
    if (const auto albums = albumsMember(json))
        artist->m_albums = parseAlbums(*albums);
    return artist;
}

std::shared_ptr<const MusicLabelArt> FanartParser::parseMusicLabel(const platform::JsonObject &json) const {
    std::shared_ptr<MusicLabelArt> label(new MusicLabelArt);
    label->m_name = text(json, "name"_L1);
    label->m_musicID = text(json, "id"_L1);
    label->m_labels =
        parsedList(json, "musiclabel"_L1, [this](const platform::JsonArray &array) { return parseColorImages(array); });
    return label;
}

std::shared_ptr<const MusicAlbumArt> FanartParser::parseMusicAlbum(const platform::JsonObject &json) const {
    std::shared_ptr<MusicAlbumArt> album(new MusicAlbumArt);
    album->m_name = text(json, "name"_L1);
    album->m_musicID = text(json, "mbid_id"_L1);
    if (const auto albums = albumsMember(json))
        album->m_albums = parseAlbums(*albums);
    return album;
}

AlbumArts FanartParser::parseAlbums(const platform::JsonObject &albums) const {
    AlbumArts parsed;
    QHash<QString, qsizetype> index;
    // index maps each album name to its position in parsed. A repeated name replaces the entry at
    // its first position, so members a, b, a give [a with its second value, b].
    albums.forEachMember([&](QString name, const platform::JsonValue &value) {
        if (value.type() != platform::JsonType::Object)
            return;
        std::shared_ptr<AlbumArt> album = parseAlbum(value.toObject());
        // The album object itself carries no identifier; it comes from the member name.
        album->m_albumID = name;
        if (const auto it = index.constFind(name); it != index.cend()) {
            parsed[*it] = std::move(album);
        } else {
            index.insert(name, parsed.size());
            parsed.append(std::move(album));
        }
    });
    return parsed;
}

std::shared_ptr<AlbumArt> FanartParser::parseAlbum(const platform::JsonObject &json) const {
    std::shared_ptr<AlbumArt> album(new AlbumArt);
    album->m_artCD =
        parsedList(json, "cdart"_L1, [this](const platform::JsonArray &array) { return parseCDImages(array); });
    album->m_covers =
        parsedList(json, "albumcover"_L1, [this](const platform::JsonArray &array) { return parseImages(array); });
    return album;
}

// Each image is filled through fillImage() only, so a basic image has no fields beyond identifier,
// address and likes.
FanartBasicImages FanartParser::parseImages(const platform::JsonArray &array) const {
    FanartBasicImages images;
    forEachObject(array, [&](const platform::JsonObject &json) {
        std::shared_ptr<FanartBasicImage> image(new FanartBasicImage);
        fillImage(*image, json);
        images.append(std::move(image));
    });
    return images;
}

FanartCDImages FanartParser::parseCDImages(const platform::JsonArray &array) const {
    FanartCDImages images;
    forEachObject(array, [&](const platform::JsonObject &json) { images.append(parseCDImage(json)); });
    return images;
}

// A CD image additionally reads "disc_number" and "size", both as digits in text.
std::shared_ptr<const FanartCDImage> FanartParser::parseCDImage(const platform::JsonObject &json) const {
    std::shared_ptr<FanartCDImage> image(new FanartCDImage);
    fillImage(*image, json);
    image->m_discNumber = integer(json, "disc_number"_L1);
    image->m_size = integer(json, "size"_L1);
    return image;
}

FanartColorImages FanartParser::parseColorImages(const platform::JsonArray &array) const {
    FanartColorImages images;
    forEachObject(array, [&](const platform::JsonObject &json) {
        std::shared_ptr<FanartColorImage> image(new FanartColorImage);
        fillImage(*image, json);
        // The colour is kept as text and not checked against any set of names.
        image->m_colorName = text(json, "colour"_L1);
        images.append(std::move(image));
    });
    return images;
}

void FanartParser::fillImage(FanartBasicImage &image, const platform::JsonObject &json) const {
    // All three members must be text; a JSON number leaves the field absent.
    image.m_imageID = integer(json, "id"_L1);
    image.m_url = address(json, "url"_L1);
    image.m_likes = integer(json, "likes"_L1);
}

} // namespace FanArtKit
