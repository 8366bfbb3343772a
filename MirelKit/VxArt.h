#pragma once

#include "MirelKit/VxSizableImageURL.h"

#include <optional>

namespace MirelKit {

// The artwork of one language's labels. The catalogue sends each image as a plain URL text.
class VxArt {
public:
    const std::optional<VxSizableImageURL> &poster() const { return m_poster; }
    const std::optional<VxSizableImageURL> &fanart() const { return m_fanart; }
    const std::optional<VxBannerSizableImageURL> &banner() const { return m_banner; }
    const std::optional<VxSizableImageURL> &thumb() const { return m_thumb; }
    const std::optional<VxSizableImageURL> &clearart() const { return m_clearart; }
    const std::optional<VxSizableImageURL> &clearlogo() const { return m_clearlogo; }
    const std::optional<VxSizableImageURL> &landscape() const { return m_landscape; }
    const std::optional<VxSizableImageURL> &icon() const { return m_icon; }

    static VxArt fromJson(const platform::JsonValue &value);
    // Images in the URL wrapper's own form ({"urlString": ...}).
    void toJson(platform::JsonWriter &w) const;

private:
    std::optional<VxSizableImageURL> m_poster;
    std::optional<VxSizableImageURL> m_fanart;
    std::optional<VxBannerSizableImageURL> m_banner;
    std::optional<VxSizableImageURL> m_thumb;
    std::optional<VxSizableImageURL> m_clearart;
    std::optional<VxSizableImageURL> m_clearlogo;
    std::optional<VxSizableImageURL> m_landscape;
    std::optional<VxSizableImageURL> m_icon;
};

} // namespace MirelKit
