#pragma once

#include "fanart_client/FanartImage.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <concepts>
#include <ranges>

// Picking languages and seasons out of image lists, filtering by them and sorting by season. They
// work on any range of image pointers (std::shared_ptr<const FanartSeasonImage> and the like).
// Texts are ordered by their character codes from the first character on, so digits come before
// capitals and capitals before small letters: season "10" sorts before "2", and "all" after every
// season written in digits.
namespace FanArtKit {

template <class C, class Image>
concept ImageRange = std::ranges::input_range<C> && requires(std::ranges::range_reference_t<C> element) {
    { *element } -> std::convertible_to<const Image &>;
};

namespace detail {
// The distinct texts, ascending; images without one are left out.
template <class C, class Get> QStringList distinctSorted(const C &images, Get get) {
    QSet<QString> seen;
    QStringList texts;
    for (const auto &image : images) {
        if (std::optional<QString> text = get(*image); text && !seen.contains(*text)) {
            seen.insert(*text);
            texts.append(*text);
        }
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

template <class C, class Get>
QList<std::ranges::range_value_t<C>> matching(const C &images, const QString &text, Get get) {
    QList<std::ranges::range_value_t<C>> out;
    for (const auto &image : images) {
        if (get(*image) == text)
            out.append(image);
    }
    return out;
}
} // namespace detail

// The languages present; images without a language add none.
template <ImageRange<FanartImage> C> QStringList languagesAvailables(const C &images) {
    return detail::distinctSorted(images, [](const FanartImage &image) { return image.language(); });
}

// The images in exactly that language, in their order.
template <ImageRange<FanartImage> C>
QList<std::ranges::range_value_t<C>> filterImagesByLanguage(const C &images, const QString &language) {
    return detail::matching(images, language, [](const FanartImage &image) { return image.language(); });
}

// The seasons present; images without a season add none.
template <ImageRange<FanartSeasonImage> C> QStringList seasonAvailables(const C &images) {
    return detail::distinctSorted(images, [](const FanartSeasonImage &image) { return image.season(); });
}

// The images of exactly that season, in their order; "all" is a season like any other here, so the
// images valid for every season are not added to a season's.
template <ImageRange<FanartSeasonImage> C>
QList<std::ranges::range_value_t<C>> filterImagesBySeason(const C &images, const QString &season) {
    return detail::matching(images, season, [](const FanartSeasonImage &image) { return image.season(); });
}

// The images by ascending season; equal seasons keep their order, and images without a season come
// last.
template <ImageRange<FanartSeasonImage> C> QList<std::ranges::range_value_t<C>> sortBySeason(const C &images) {
    QList<std::ranges::range_value_t<C>> sorted(std::ranges::begin(images), std::ranges::end(images));
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        const std::optional<QString> left = a->season();
        const std::optional<QString> right = b->season();
        if (!left || !right)
            return left.has_value() && !right.has_value();
        return *left < *right;
    });
    return sorted;
}

template <class E>
requires ImageRange<QList<E>, FanartSeasonImage>
void sortInPlaceBySeason(QList<E> &images) {
    images = sortBySeason(images);
}

} // namespace FanArtKit
