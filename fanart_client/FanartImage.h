#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

// The images of the music answers. They are shared by reference and never change once made: the
// parser makes the basic, CD and colour images; the language, disc and season images are for
// callers that build image lists of their own, and come from create().
namespace FanArtKit {

class FanartParser;

// One image at the service: its identifier, its address and its number of likes.
class FanartBasicImage {
public:
    virtual ~FanartBasicImage() = default;
    FanartBasicImage(const FanartBasicImage &) = delete;
    FanartBasicImage &operator=(const FanartBasicImage &) = delete;

    virtual std::optional<qint64> imageID() const { return m_imageID; }
    virtual std::optional<QUrl> url() const { return m_url; }
    virtual std::optional<qint64> likes() const { return m_likes; }

    // Images are the same image exactly when their identifiers are equal (both absent counts as
    // equal); the address, the likes and the kind of image play no part.
    friend bool operator==(const FanartBasicImage &a, const FanartBasicImage &b) { return a.imageID() == b.imageID(); }

protected:
    FanartBasicImage() = default;

private:
    friend class FanartParser;
    template <class T> friend class ImageFactory;
    std::optional<qint64> m_imageID;
    std::optional<QUrl> m_url;
    std::optional<qint64> m_likes;
};

// An image of a CD: which disc, and the size the service gives.
class FanartCDImage : public FanartBasicImage {
public:
    std::optional<qint64> discNumber() const { return m_discNumber; }
    std::optional<qint64> size() const { return m_size; }

protected:
    FanartCDImage() = default;

private:
    friend class FanartParser;
    std::optional<qint64> m_discNumber;
    std::optional<qint64> m_size;
};

// An image with a colour name: a record label's logo.
class FanartColorImage : public FanartBasicImage {
public:
    std::optional<QString> colorName() const { return m_colorName; }
    // The named colour for exactly one of "white", "black", "gray", "red", "green", "blue", "cyan",
    // "yellow", "magenta", "orange", "purple" and "brown" (case-sensitive); absent otherwise.
    std::optional<QColor> color() const;

protected:
    FanartColorImage() = default;

private:
    friend class FanartParser;
    std::optional<QString> m_colorName;
};

// The fields of an image a caller makes with create().
struct ImageFields {
    std::optional<qint64> imageID;
    std::optional<QUrl> url;
    std::optional<qint64> likes;
};

// An image with a language.
class FanartImage : public FanartBasicImage {
public:
    static std::shared_ptr<const FanartImage> create(const ImageFields &fields, std::optional<QString> language);

    virtual std::optional<QString> language() const { return m_language; }

protected:
    FanartImage() = default;

private:
    template <class T> friend class ImageFactory;
    std::optional<QString> m_language;
};

// A disc image with its number and kind.
class FanartDiscImage : public FanartImage {
public:
    static std::shared_ptr<const FanartDiscImage> create(const ImageFields &fields, std::optional<QString> language,
                                                         std::optional<qint64> discNumber,
                                                         std::optional<QString> discType);

    std::optional<qint64> discNumber() const { return m_discNumber; }
    std::optional<QString> discType() const { return m_discType; }

protected:
    FanartDiscImage() = default;

private:
    template <class T> friend class ImageFactory;
    std::optional<qint64> m_discNumber;
    std::optional<QString> m_discType;
};

// An image of one season, or of all of them.
class FanartSeasonImage : public FanartImage {
public:
    static std::shared_ptr<const FanartSeasonImage> create(const ImageFields &fields, std::optional<QString> language,
                                                           std::optional<QString> season);

    std::optional<QString> season() const { return m_season; }
    // True exactly when the season is the text "all".
    bool validForAllSeasons() const { return m_season == QLatin1String("all"); }

protected:
    FanartSeasonImage() = default;

private:
    template <class T> friend class ImageFactory;
    std::optional<QString> m_season;
};

using FanartBasicImages = QList<std::shared_ptr<const FanartBasicImage>>;
using FanartCDImages = QList<std::shared_ptr<const FanartCDImage>>;
using FanartColorImages = QList<std::shared_ptr<const FanartColorImage>>;

} // namespace FanArtKit
