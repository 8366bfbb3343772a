/*
 * Declares the three record types that a TV answer or a changed-artwork list decodes into: an
 * image entry, the artwork set whose image lists hold that entry, and a list entry. Each type
 * keeps three parallel lists: the key enumeration, the JSON names in codingKeys and the member
 * pointers in fields(). Its coding::Access friend reads these to fill or write the private
 * members, which have no setters. Every member is a std::optional and every value, numbers
 * included, is held as text, so callers convert what they need.
 */
#pragma once

#include "fanart_client/CodingKeys.h"
#include "fanart_client/RecordCoding.h"

#include "platform/Json.h"

#include <QList>
#include <QString>

#include <optional>
#include <tuple>

// The service's answers for TV shows, decoded as they come (see FanArtMovie.h for the rules).
namespace FanArtKit {

// One TV image: an entry of every TV list.
class Characterart {
public:
    // Position links this to the other two lists: entry n here goes with entry n of codingKeys and
    // of fields(). For example, season is at 4, with "season" and m_season. A new key goes at the
    // same place in all three.
    enum class CodingKeys { id, url, lang, likes, season };
    // The 5 in the template must equal the number of enumerators; the names are the JSON keys as
    // spelled, case included.
    static constexpr CodingKeyTable<CodingKeys, 5> codingKeys{{QLatin1StringView("id"), QLatin1StringView("url"),
                                                               QLatin1StringView("lang"), QLatin1StringView("likes"),
                                                               QLatin1StringView("season")}};

    // Accessors return references into the object, so they stay valid only while it lives; copy
    // the optional to keep a value longer.
    const std::optional<QString> &id() const { return m_id; }
    const std::optional<QString> &url() const { return m_url; }
    const std::optional<QString> &lang() const { return m_lang; }
    // likes and season are text, not numbers; a caller that needs a count or a season number
    // parses them itself.
    const std::optional<QString> &likes() const { return m_likes; }
    const std::optional<QString> &season() const { return m_season; }

    static Characterart fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    // Lets the shared decode and encode helpers reach fields() and the private members.
    friend struct coding::Access;
    // In the order of the key enumeration.
    static constexpr auto fields() {
        return std::tuple{&Characterart::m_id, &Characterart::m_url, &Characterart::m_lang, &Characterart::m_likes,
                          &Characterart::m_season};
    }
    std::optional<QString> m_id;
    std::optional<QString> m_url;
    std::optional<QString> m_lang;
    std::optional<QString> m_likes;
    std::optional<QString> m_season;
};

// The artwork set of one TV show.
class FanArtTVShow {
public:
    // The same positional rule holds for all 14: for example, position 11 is characterart,
    // "characterart" and m_characterart, and thetvdbID keeps its capital letters in both the
    // enumerator and the JSON name.
    enum class CodingKeys {
        name,
        thetvdbID,
        clearlogo,
        hdtvlogo,
        clearart,
        showbackground,
        tvthumb,
        seasonposter,
        seasonthumb,
        hdclearart,
        tvbanner,
        characterart,
        tvposter,
        seasonbanner
    };
    static constexpr CodingKeyTable<CodingKeys, 14> codingKeys{
        {QLatin1StringView("name"), QLatin1StringView("thetvdbID"), QLatin1StringView("clearlogo"),
         QLatin1StringView("hdtvlogo"), QLatin1StringView("clearart"), QLatin1StringView("showbackground"),
         QLatin1StringView("tvthumb"), QLatin1StringView("seasonposter"), QLatin1StringView("seasonthumb"),
         QLatin1StringView("hdclearart"), QLatin1StringView("tvbanner"), QLatin1StringView("characterart"),
         QLatin1StringView("tvposter"), QLatin1StringView("seasonbanner")}};
    using Images = QList<Characterart>;

    // name and thetvdbID are single texts; the other twelve accessors give lists, all of the same
    // entry type.
    const std::optional<QString> &name() const { return m_name; }
    const std::optional<QString> &thetvdbID() const { return m_thetvdbID; }
    const std::optional<Images> &clearlogo() const { return m_clearlogo; }
    const std::optional<Images> &hdtvlogo() const { return m_hdtvlogo; }
    const std::optional<Images> &clearart() const { return m_clearart; }
    const std::optional<Images> &showbackground() const { return m_showbackground; }
    const std::optional<Images> &tvthumb() const { return m_tvthumb; }
    const std::optional<Images> &seasonposter() const { return m_seasonposter; }
    const std::optional<Images> &seasonthumb() const { return m_seasonthumb; }
    const std::optional<Images> &hdclearart() const { return m_hdclearart; }
    const std::optional<Images> &tvbanner() const { return m_tvbanner; }
    const std::optional<Images> &characterart() const { return m_characterart; }
    const std::optional<Images> &tvposter() const { return m_tvposter; }
    const std::optional<Images> &seasonbanner() const { return m_seasonbanner; }

    static FanArtTVShow fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    friend struct coding::Access;
    // In the order of the key enumeration.
    static constexpr auto fields() {
        return std::tuple{&FanArtTVShow::m_name,       &FanArtTVShow::m_thetvdbID,    &FanArtTVShow::m_clearlogo,
                          &FanArtTVShow::m_hdtvlogo,   &FanArtTVShow::m_clearart,     &FanArtTVShow::m_showbackground,
                          &FanArtTVShow::m_tvthumb,    &FanArtTVShow::m_seasonposter, &FanArtTVShow::m_seasonthumb,
                          &FanArtTVShow::m_hdclearart, &FanArtTVShow::m_tvbanner,     &FanArtTVShow::m_characterart,
                          &FanArtTVShow::m_tvposter,   &FanArtTVShow::m_seasonbanner};
    }
    std::optional<QString> m_name;
    std::optional<QString> m_thetvdbID;
    // Each image list is optional as a whole, so a list that is absent and a list that is present
    // but empty stay distinct.
    std::optional<Images> m_clearlogo;
    std::optional<Images> m_hdtvlogo;
    std::optional<Images> m_clearart;
    std::optional<Images> m_showbackground;
    std::optional<Images> m_tvthumb;
    std::optional<Images> m_seasonposter;
    std::optional<Images> m_seasonthumb;
    std::optional<Images> m_hdclearart;
    std::optional<Images> m_tvbanner;
    std::optional<Images> m_characterart;
    std::optional<Images> m_tvposter;
    std::optional<Images> m_seasonbanner;
};

// One entry of the lists of TV shows and of music artists whose artwork changed.
class FanArtLatestTVShow {
public:
    // The 4 keys line up by position with codingKeys and fields(), as in the types above.
    enum class CodingKeys { id, name, newImages, totalImages };
    static constexpr CodingKeyTable<CodingKeys, 4> codingKeys{{QLatin1StringView("id"), QLatin1StringView("name"),
                                                               QLatin1StringView("newImages"),
                                                               QLatin1StringView("totalImages")}};

    const std::optional<QString> &id() const { return m_id; }
    const std::optional<QString> &name() const { return m_name; }
    // Held as text like every other field here; a caller doing arithmetic on them parses them
    // first.
    const std::optional<QString> &newImages() const { return m_newImages; }
    const std::optional<QString> &totalImages() const { return m_totalImages; }

    static FanArtLatestTVShow fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    friend struct coding::Access;
    // In the order of the key enumeration.
    static constexpr auto fields() {
        return std::tuple{&FanArtLatestTVShow::m_id, &FanArtLatestTVShow::m_name, &FanArtLatestTVShow::m_newImages,
                          &FanArtLatestTVShow::m_totalImages};
    }
    std::optional<QString> m_id;
    std::optional<QString> m_name;
    std::optional<QString> m_newImages;
    std::optional<QString> m_totalImages;
};

} // namespace FanArtKit
