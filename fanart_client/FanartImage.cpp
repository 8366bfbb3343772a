/*
 * Builds the immutable images and maps a colour name to a QColor. Image constructors are
 * protected, so ImageFactory, a subclass that the image classes befriend, allocates each image and
 * writes its private fields. Each create() calls make() for the three basic fields, adds its own,
 * and returns the image as a pointer to const.
 */
#include "fanart_client/FanartImage.h"

#include <array>
#include <utility>

namespace FanArtKit {

// Makes an image of a class whose constructor is not public and fills the basic fields.
template <class T> class ImageFactory : public T {
public:
    static std::shared_ptr<T> make(const ImageFields &fields) {
        // The object is an ImageFactory<T> seen only through the T pointer; ImageFactory adds no
        // data members, so callers see a plain T.
        std::shared_ptr<T> image(new ImageFactory);
        // Bound as the base so the three fields are written through FanartBasicImage, whose
        // friendship covers ImageFactory.
        FanartBasicImage &basic = *image;
        basic.m_imageID = fields.imageID;
        basic.m_url = fields.url;
        basic.m_likes = fields.likes;
        return image;
    }
    // The disc and season create() functions need this, because they are not friends of
    // FanartImage and cannot write m_language themselves, whereas FanartImage::create can.
    static void setLanguage(FanartImage &image, std::optional<QString> language) {
        image.m_language = std::move(language);
    }
};

std::optional<QColor> FanartColorImage::color() const {
    // The named colours a colour name may give, as component fractions.
    struct Named {
        const char *name;
        float r, g, b;
    };
    static constexpr std::array<Named, 12> colors{{{"white", 1, 1, 1},
                                                   {"black", 0, 0, 0},
                                                   {"gray", 0.5f, 0.5f, 0.5f},
                                                   {"red", 1, 0, 0},
                                                   {"green", 0, 1, 0},
                                                   {"blue", 0, 0, 1},
                                                   {"cyan", 0, 1, 1},
                                                   {"yellow", 1, 1, 0},
                                                   {"magenta", 1, 0, 1},
                                                   {"orange", 1, 0.5f, 0},
                                                   {"purple", 0.5f, 0, 0.5f},
                                                   {"brown", 0.6f, 0.4f, 0.2f}}};
    if (!m_colorName)
        return std::nullopt;
    // Linear search with an exact match: "orange" gives (1, 0.5, 0), while "Orange" or " orange"
    // gives nothing.
    for (const Named &named : colors) {
        if (*m_colorName == QLatin1String(named.name))
            return QColor::fromRgbF(named.r, named.g, named.b);
    }
    return std::nullopt;
}

std::shared_ptr<const FanartImage> FanartImage::create(const ImageFields &fields, std::optional<QString> language) {
    auto image = ImageFactory<FanartImage>::make(fields);
    image->m_language = std::move(language);
    return image;
}

std::shared_ptr<const FanartDiscImage> FanartDiscImage::create(const ImageFields &fields,
                                                               std::optional<QString> language,
                                                               std::optional<qint64> discNumber,
                                                               std::optional<QString> discType) {
    auto image = ImageFactory<FanartDiscImage>::make(fields);
    ImageFactory<FanartDiscImage>::setLanguage(*image, std::move(language));
    image->m_discNumber = discNumber;
    image->m_discType = std::move(discType);
    return image;
}

std::shared_ptr<const FanartSeasonImage>
FanartSeasonImage::create(const ImageFields &fields, std::optional<QString> language, std::optional<QString> season) {
    auto image = ImageFactory<FanartSeasonImage>::make(fields);
    ImageFactory<FanartSeasonImage>::setLanguage(*image, std::move(language));
    image->m_season = std::move(season);
    return image;
}

} // namespace FanArtKit
