#pragma once

#include "MirelKit/VxArt.h"
#include "MirelKit/VxDeviceLanguage.h"

#include <QList>
#include <QString>

#include <optional>

namespace MirelKit {

// The labels of a title in one language (an entry of "i18n_info_labels").
class VxI18NInfoLabels {
public:
    const std::optional<QString> &lang() const { return m_lang; }
    const std::optional<QString> &title() const { return m_title; }
    const std::optional<QString> &plot() const { return m_plot; }
    const std::optional<VxArt> &art() const { return m_art; }
    const std::optional<QString> &trailer() const { return m_trailer; }
    const std::optional<QString> &tagline() const { return m_tagline; }
    const std::optional<QString> &plotoutline() const { return m_plotoutline; }
    const std::optional<QList<std::optional<QString>>> &parent_titles() const { return m_parent_titles; }

    // The entry shown to the viewer: the first in the device language, else the first "en" entry.
    static std::optional<VxI18NInfoLabels> locInfoLabels(const QList<VxI18NInfoLabels> &from);
    static std::optional<VxI18NInfoLabels> locInfoLabels(const QList<VxI18NInfoLabels> &from,
                                                         VxDeviceLanguage language);
    // The first "en" entry.
    static std::optional<VxI18NInfoLabels> enInfoLabels(const QList<VxI18NInfoLabels> &from);

    static VxI18NInfoLabels fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    std::optional<QString> m_lang;
    std::optional<QString> m_title;
    std::optional<QString> m_plot;
    std::optional<VxArt> m_art;
    std::optional<QString> m_trailer;
    std::optional<QString> m_tagline;
    std::optional<QString> m_plotoutline;
    std::optional<QList<std::optional<QString>>> m_parent_titles;
};

} // namespace MirelKit
