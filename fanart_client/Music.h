#pragma once

#include "fanart_client/FanartImage.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The music answers: artists, record labels and albums, made by FanartParser from the service's
// JSON. Shared by reference; never changed once the parse has returned.
namespace FanArtKit {

class AlbumArt;
using AlbumArts = QList<std::shared_ptr<const AlbumArt>>;

// A music title at the service: its name and identifier.
class Music {
public:
    virtual ~Music() = default;
    Music(const Music &) = delete;
    Music &operator=(const Music &) = delete;

    virtual std::optional<QString> name() const { return m_name; }
    virtual std::optional<QString> musicID() const { return m_musicID; }

protected:
    Music() = default;

private:
    friend class FanartParser;
    std::optional<QString> m_name;
    std::optional<QString> m_musicID;
};

// The artwork of one artist.
class MusicArtistArt : public Music {
public:
    const std::optional<FanartBasicImages> &backgrounds() const { return m_backgrounds; }
    const std::optional<FanartBasicImages> &thumbnails() const { return m_thumbnails; }
    const std::optional<FanartBasicImages> &logos() const { return m_logos; }
    const std::optional<FanartBasicImages> &logosHD() const { return m_logosHD; }
    const std::optional<FanartBasicImages> &banners() const { return m_banners; }
    const std::optional<AlbumArts> &albums() const { return m_albums; }

private:
    friend class FanartParser;
    MusicArtistArt() = default;
    std::optional<FanartBasicImages> m_backgrounds;
    std::optional<FanartBasicImages> m_thumbnails;
    std::optional<FanartBasicImages> m_logos;
    std::optional<FanartBasicImages> m_logosHD;
    std::optional<FanartBasicImages> m_banners;
    std::optional<AlbumArts> m_albums;
};

// The logos of one record label.
class MusicLabelArt : public Music {
public:
    const std::optional<FanartColorImages> &labels() const { return m_labels; }

private:
    friend class FanartParser;
    MusicLabelArt() = default;
    std::optional<FanartColorImages> m_labels;
};

// The answer for one album identifier: its name, identifier and albums.
class MusicAlbumArt : public Music {
public:
    const std::optional<AlbumArts> &albums() const { return m_albums; }

private:
    friend class FanartParser;
    MusicAlbumArt() = default;
    std::optional<AlbumArts> m_albums;
};

// One album: its identifier, its covers and its CD images.
class AlbumArt {
public:
    AlbumArt(const AlbumArt &) = delete;
    AlbumArt &operator=(const AlbumArt &) = delete;

    const std::optional<QString> &albumID() const { return m_albumID; }
    const std::optional<FanartBasicImages> &covers() const { return m_covers; }
    const std::optional<FanartCDImages> &artCD() const { return m_artCD; }

private:
    friend class FanartParser;
    AlbumArt() = default;
    std::optional<QString> m_albumID;
    std::optional<FanartBasicImages> m_covers;
    std::optional<FanartCDImages> m_artCD;
};

// A title with its counts of new and of all images, for callers that keep such lists.
class Update {
public:
    static std::shared_ptr<const Update> create(std::optional<QString> name, std::optional<qint64> newImages,
                                                std::optional<qint64> totalImages);
    virtual ~Update() = default;
    Update(const Update &) = delete;
    Update &operator=(const Update &) = delete;

    virtual std::optional<QString> name() const { return m_name; }
    virtual std::optional<qint64> newImages() const { return m_newImages; }
    virtual std::optional<qint64> totalImages() const { return m_totalImages; }

protected:
    Update() = default;

private:
    std::optional<QString> m_name;
    std::optional<qint64> m_newImages;
    std::optional<qint64> m_totalImages;
};

} // namespace FanArtKit
