/*
 * Gives a show's media type as text and its fanart and poster URLs at a named quality; each answer
 * is empty without a show.
 */
#include "Tavio_tvOS/views/ShowItem.h"

namespace tavio {

namespace {

QUrl sized(const std::optional<MirelKit::VxSizableImageURL> &artwork, const QString &quality) {
    if (!artwork)
        return {};
    // An unknown quality string gives an empty URL, not a fallback size.
    const auto size = MirelKit::fromRawValue<MirelKit::VxImageSize>(quality);
    if (!size)
        return {};
    // Artwork with no URL at that size also gives an empty URL.
    return artwork->getURL(*size).value_or(QUrl());
}

} // namespace

QString ShowItem::mediaType() const {
    return m_show ? QString(MirelKit::rawValue(m_show->mediaType())) : QString();
}

QUrl ShowItem::fanartUrl(const QString &quality) const {
    return m_show ? sized(m_show->fanart(), quality) : QUrl();
}

QUrl ShowItem::posterUrl(const QString &quality) const {
    return m_show ? sized(m_show->poster(), quality) : QUrl();
}

} // namespace tavio
