#pragma once

#include "MirelKit/VxFilterResult.h"
#include "MirelKit/VxMediaItem.h"
#include "platform/Result.h"

#include <QDateTime>
#include <QHash>

namespace MirelKit {

// One season of a TV show, built only from a record that is a season with a number and a show id.
class VxSeason final : public VxMediaItem {
public:
    struct SeasonError {
        enum class Kind { showType, noSeasonNumber, notTVShowID };
        Kind kind = Kind::showType;
        // "Failed Season - wrong show type", "Failed Season - no number", "Failed Season - no root parent id"
        QString description() const;
        bool operator==(const SeasonError &) const = default;
    };

    // The season of a record, or the first check it fails: not a season, no season number, no show id.
    static platform::Result<VxSeason> make(VxMedia media);

    const QString &id() const override { return m_id; }
    QString title() const override { return m_title; }
    const VxSource &source() const override { return m_source; }
    VxMediaType mediaType() const override { return VxMediaType::season; }
    const std::optional<VxI18NInfoLabels> &enInfoLabels() const override { return m_enInfoLabels; }
    const std::optional<VxI18NInfoLabels> &locInfoLabels() const override { return m_locInfoLabels; }

    qint64 number() const { return m_number; }
    qint64 episodesCount() const { return m_episodesCount; }
    const QString &tvShowID() const { return m_tvShowID; }
    // The labels' dates, else the moment the season was built.
    const QDateTime &premiered() const { return m_premiered; }
    const QDateTime &dateAdded() const { return m_dateAdded; }

    // A season from the kit's sample season record; none if it were refused.
    static std::optional<VxSeason> mock();
    static QList<VxSeason> mockCollection();

    bool operator==(const VxSeason &other) const { return m_id == other.m_id; }

private:
    explicit VxSeason(VxMedia media);

    QString m_id;
    QString m_title;
    qint64 m_number = 0;
    qint64 m_episodesCount = 0;
    QString m_tvShowID;
    QDateTime m_premiered;
    QDateTime m_dateAdded;
    VxSource m_source;
    std::optional<VxI18NInfoLabels> m_locInfoLabels;
    std::optional<VxI18NInfoLabels> m_enInfoLabels;
};

inline size_t qHash(const VxSeason &season, size_t seed = 0) {
    return qHash(season.id(), seed);
}

} // namespace MirelKit
