/*
 * Declares the decoded records for the artwork service's movie answers, each holding only optional
 * members behind const getters. Every record keeps three parallel lists: a CodingKeys enumeration,
 * a codingKeys table of JSON texts indexed by that enumeration's value, and a private fields()
 * tuple of member pointers. coding::Access, a friend, walks fields() to build a record in fromJson
 * and to write it in toJson, and the .cpp only forwards to it. FanArtMovie nests the image records
 * as lists, so one decode of a movie answer yields the whole tree.
 */
#pragma once

#include "fanart_client/CodingKeys.h"
#include "fanart_client/RecordCoding.h"

#include "platform/Json.h"

#include <QList>
#include <QString>

#include <optional>
#include <tuple>

// The service's answers for movies, decoded as they come: every field optional, every scalar kept as
// the text the service sent (identifiers and counts included), every JSON key the field's own name.
namespace FanArtKit {

// One movie image: an entry of every movie list but the disc list.
class Hdmovieclearart {
public:
    // Each enumerator's integer value is the index that CodingKeyTable::stringValue uses into
    // texts, so reordering the enum without the table would pair a field with another field's JSON
    // key.
    enum class CodingKeys { id, url, lang, likes };
    // The texts must match the service's keys exactly, since CodingKeyTable::key compares
    // case-sensitively and gives nullopt for any other text.
    static constexpr CodingKeyTable<CodingKeys, 4> codingKeys{
        {QLatin1StringView("id"), QLatin1StringView("url"), QLatin1StringView("lang"), QLatin1StringView("likes")}};

    // The getters return references into the record, valid only while it lives; copy the optional
    // to keep a value longer.
    const std::optional<QString> &id() const { return m_id; }
    const std::optional<QString> &url() const { return m_url; }
    const std::optional<QString> &lang() const { return m_lang; }
    // Ordering images by likes needs a numeric conversion first, since comparing the texts puts
    // "10" before "9".
    const std::optional<QString> &likes() const { return m_likes; }

    static Hdmovieclearart fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    // The friendship lets coding::Access call the private fields() and read or assign the members
    // it points to.
    friend struct coding::Access;
    // In the order of the key enumeration.
    static constexpr auto fields() {
        // Positions mirror CodingKeys: 0 is m_id for id, through 3, m_likes for likes, so this
        // tuple must keep the enum's length and order.
        return std::tuple{&Hdmovieclearart::m_id, &Hdmovieclearart::m_url, &Hdmovieclearart::m_lang,
                          &Hdmovieclearart::m_likes};
    }
    std::optional<QString> m_id;
    std::optional<QString> m_url;
    std::optional<QString> m_lang;
    std::optional<QString> m_likes;
};

// One disc image: the movie image's fields, then the disc's number and kind.
class Moviedisc {
public:
    // The first four keys sit in the same positions as Hdmovieclearart's, and disc and discType
    // take indexes 4 and 5 in both the table and fields().
    enum class CodingKeys { id, url, lang, likes, disc, discType };
    // The 6 must equal the enumerator count: key() loops over N texts and stringValue indexes the
    // array directly by the enum value.
    static constexpr CodingKeyTable<CodingKeys, 6> codingKeys{
        {QLatin1StringView("id"), QLatin1StringView("url"), QLatin1StringView("lang"), QLatin1StringView("likes"),
         QLatin1StringView("disc"), QLatin1StringView("discType")}};

    const std::optional<QString> &id() const { return m_id; }
    const std::optional<QString> &url() const { return m_url; }
    const std::optional<QString> &lang() const { return m_lang; }
    const std::optional<QString> &likes() const { return m_likes; }
    const std::optional<QString> &disc() const { return m_disc; }
    const std::optional<QString> &discType() const { return m_discType; }

    static Moviedisc fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    friend struct coding::Access;
    // In the order of the key enumeration.
    static constexpr auto fields() {
        // Same positions as the key enumeration: the four shared image members first, then m_disc
        // at 4 and m_discType at 5.
        return std::tuple{&Moviedisc::m_id,    &Moviedisc::m_url,  &Moviedisc::m_lang,
                          &Moviedisc::m_likes, &Moviedisc::m_disc, &Moviedisc::m_discType};
    }
    std::optional<QString> m_id;
    std::optional<QString> m_url;
    std::optional<QString> m_lang;
    std::optional<QString> m_likes;
    std::optional<QString> m_disc;
    std::optional<QString> m_discType;
};

// The artwork set of one movie.
class FanArtMovie {
public:
    // Three scalar keys come first, then nine image lists; moviedisc, at index 4, is the only list
    // whose entries are Moviedisc rather than Hdmovieclearart.
    enum class CodingKeys {
        name,
        tmdbID,
        imdbID,
        hdmovielogo,
        moviedisc,
        movielogo,
        movieposter,
        hdmovieclearart,
        movieart,
        moviebackground,
        moviebanner,
        moviethumb
    };
    // tmdbID and imdbID keep the capitalisation written here; because key() is case-sensitive, a
    // key sent as "tmdbId" would not match either.
    static constexpr CodingKeyTable<CodingKeys, 12> codingKeys{
        {QLatin1StringView("name"), QLatin1StringView("tmdbID"), QLatin1StringView("imdbID"),
         QLatin1StringView("hdmovielogo"), QLatin1StringView("moviedisc"), QLatin1StringView("movielogo"),
         QLatin1StringView("movieposter"), QLatin1StringView("hdmovieclearart"), QLatin1StringView("movieart"),
         QLatin1StringView("moviebackground"), QLatin1StringView("moviebanner"), QLatin1StringView("moviethumb")}};
    using Images = QList<Hdmovieclearart>;

    const std::optional<QString> &name() const { return m_name; }
    const std::optional<QString> &tmdbID() const { return m_tmdbID; }
    const std::optional<QString> &imdbID() const { return m_imdbID; }
    const std::optional<Images> &hdmovielogo() const { return m_hdmovielogo; }
    // The disc list alone carries disc and discType beside the shared image fields.
    const std::optional<QList<Moviedisc>> &moviedisc() const { return m_moviedisc; }
    const std::optional<Images> &movielogo() const { return m_movielogo; }
    const std::optional<Images> &movieposter() const { return m_movieposter; }
    // All eight Images lists, this one included, reuse Hdmovieclearart as their entry type.
    const std::optional<Images> &hdmovieclearart() const { return m_hdmovieclearart; }
    const std::optional<Images> &movieart() const { return m_movieart; }
    const std::optional<Images> &moviebackground() const { return m_moviebackground; }
    const std::optional<Images> &moviebanner() const { return m_moviebanner; }
    const std::optional<Images> &moviethumb() const { return m_moviethumb; }

    static FanArtMovie fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    friend struct coding::Access;
    // In the order of the key enumeration.
    static constexpr auto fields() {
        // Twelve member pointers in enum order; name sits at 0 here, unlike FanArtLatestMovie,
        // where index 0 is tmdbID.
        return std::tuple{&FanArtMovie::m_name,        &FanArtMovie::m_tmdbID,
                          &FanArtMovie::m_imdbID,      &FanArtMovie::m_hdmovielogo,
                          &FanArtMovie::m_moviedisc,   &FanArtMovie::m_movielogo,
                          &FanArtMovie::m_movieposter, &FanArtMovie::m_hdmovieclearart,
                          &FanArtMovie::m_movieart,    &FanArtMovie::m_moviebackground,
                          &FanArtMovie::m_moviebanner, &FanArtMovie::m_moviethumb};
    }
    std::optional<QString> m_name;
    std::optional<QString> m_tmdbID;
    std::optional<QString> m_imdbID;
    // The optional list type can hold both an absent list and one present with no entries, so
    // callers checking for artwork should test both.
    std::optional<Images> m_hdmovielogo;
    std::optional<QList<Moviedisc>> m_moviedisc;
    std::optional<Images> m_movielogo;
    std::optional<Images> m_movieposter;
    std::optional<Images> m_hdmovieclearart;
    std::optional<Images> m_movieart;
    std::optional<Images> m_moviebackground;
    std::optional<Images> m_moviebanner;
    std::optional<Images> m_moviethumb;
};

// One entry of the list of movies whose artwork changed.
class FanArtLatestMovie {
public:
    // The order differs from FanArtMovie's: index 0 is tmdbID here but name there, so the two
    // tables and enums are not interchangeable.
    enum class CodingKeys { tmdbID, imdbID, name, newImages, totalImages };
    static constexpr CodingKeyTable<CodingKeys, 5> codingKeys{
        {QLatin1StringView("tmdbID"), QLatin1StringView("imdbID"), QLatin1StringView("name"),
         QLatin1StringView("newImages"), QLatin1StringView("totalImages")}};

    const std::optional<QString> &tmdbID() const { return m_tmdbID; }
    const std::optional<QString> &imdbID() const { return m_imdbID; }
    const std::optional<QString> &name() const { return m_name; }
    // newImages and totalImages are counts held as text; toInt on "12" gives 12, whereas comparing
    // the texts puts "12" before "9".
    const std::optional<QString> &newImages() const { return m_newImages; }
    const std::optional<QString> &totalImages() const { return m_totalImages; }

    static FanArtLatestMovie fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    friend struct coding::Access;
    // In the order of the key enumeration.
    static constexpr auto fields() {
        // Positions 0 to 4 follow this record's enum: m_tmdbID, m_imdbID, m_name, m_newImages,
        // m_totalImages.
        return std::tuple{&FanArtLatestMovie::m_tmdbID, &FanArtLatestMovie::m_imdbID, &FanArtLatestMovie::m_name,
                          &FanArtLatestMovie::m_newImages, &FanArtLatestMovie::m_totalImages};
    }
    std::optional<QString> m_tmdbID;
    std::optional<QString> m_imdbID;
    std::optional<QString> m_name;
    std::optional<QString> m_newImages;
    std::optional<QString> m_totalImages;
};

} // namespace FanArtKit
