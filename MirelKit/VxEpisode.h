#pragma once

#include "MirelKit/VxFilterResult.h"
#include "MirelKit/VxMediaItem.h"
#include "platform/Result.h"

#include <QDateTime>
#include <QHash>

namespace MirelKit {

// One episode of a season, built only from a record that is an episode with its episode number, its
// season number and a show id.
class VxEpisode final : public VxMediaItem {
public:
    struct EpisodeError {
        enum class Kind { wrongType, number, notTVShowID, seasonNumber };
        Kind kind = Kind::wrongType;
        // "Failed episode: wrong type", "Failed episode: missing number", "Failed episode: missing tv
        // show id", " Failed episode: missing season number" (with its leading blank)
        QString description() const;
        bool operator==(const EpisodeError &) const = default;
    };

    // The episode of a record, or the first check it fails.
    static platform::Result<VxEpisode> make(VxMedia media);

    const QString &id() const override { return m_id; }
    // The device-language title, else the English one, else "<number> - Episode"; worked out on each read.
    QString title() const override;
    const VxSource &source() const override { return m_source; }
    VxMediaType mediaType() const override { return VxMediaType::episode; }
    const std::optional<VxI18NInfoLabels> &enInfoLabels() const override { return m_enInfoLabels; }
    const std::optional<VxI18NInfoLabels> &locInfoLabels() const override { return m_locInfoLabels; }

    qint64 number() const { return m_number; }
    // The record's own season label.
    qint64 seasonNumber() const { return m_seasonNumber; }
    const QString &tvShowID() const { return m_tvShowID; }
    const std::optional<QDateTime> &premiered() const { return m_source.infoLabels().premiered(); }

    // An episode from the kit's sample episode record; none if it were refused.
    static std::optional<VxEpisode> mock();
    static QList<VxEpisode> mockCollection();

    bool operator==(const VxEpisode &other) const { return m_id == other.m_id; }

private:
    explicit VxEpisode(VxMedia media);

    QString m_id;
    qint64 m_number = 0;
    qint64 m_seasonNumber = 0;
    QString m_tvShowID;
    VxSource m_source;
    std::optional<VxI18NInfoLabels> m_locInfoLabels;
    std::optional<VxI18NInfoLabels> m_enInfoLabels;
};

inline size_t qHash(const VxEpisode &episode, size_t seed = 0) {
    return qHash(episode.id(), seed);
}

} // namespace MirelKit
