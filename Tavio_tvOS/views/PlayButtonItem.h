#pragma once

#include "Tavio_tvOS/watch_history/WatchedEpisodeData.h"
#include "Tavio_tvOS/watch_history/WatchedShowData.h"

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tavio {

// What a press of the Play button would play: a title as a whole (a movie) with its record, or
// one episode, given as (episode number, season number) in that order, with its record.
class PlayButtonItem {
    Q_GADGET
    QML_VALUE_TYPE(playButtonItem)
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(int episodeNumber READ episodeNumber CONSTANT)
    Q_PROPERTY(int seasonNumber READ seasonNumber CONSTANT)

public:
    enum Kind { Show, Episode };
    Q_ENUM(Kind)

    PlayButtonItem() = default;
    static PlayButtonItem show(std::shared_ptr<WatchedShowData> record);
    static PlayButtonItem episode(int episodeNumber, int seasonNumber, std::shared_ptr<WatchedEpisodeData> record);

    Kind kind() const { return m_kind; }
    int episodeNumber() const { return m_episode; }
    int seasonNumber() const { return m_season; }
    // The show's or the episode's record; none when nothing was watched yet.
    const std::shared_ptr<WatchedEntity> &record() const { return m_record; }
    // The record's time (milliseconds) and progress; 0 without a record.
    double recordTime() const;

    bool operator==(const PlayButtonItem &) const = default;

private:
    Kind m_kind = Show;
    int m_episode = 0;
    int m_season = 0;
    std::shared_ptr<WatchedEntity> m_record;
};

// What the button shows for an item; none: the disabled button.
struct PlayButtonContent {
    QString label;
    std::optional<QString> subtitle;
    bool enabled = false;

    bool operator==(const PlayButtonContent &) const = default;
};
PlayButtonContent playButtonContent(const std::optional<PlayButtonItem> &item);

// The label and subtitle of the Play button for QML, kept in step with the record.
//   PlayButtonModel { item: viewModel.playItem }  → label, subtitle, hasSubtitle, enabled
class PlayButtonModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A playButtonItem; undefined or null: nothing to play.
    Q_PROPERTY(QVariant item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QString label READ label NOTIFY contentChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY contentChanged)
    Q_PROPERTY(bool hasSubtitle READ hasSubtitle NOTIFY contentChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY contentChanged)

public:
    using QObject::QObject;

    QVariant item() const { return m_item; }
    void setItem(const QVariant &item);
    QString label() const { return m_content.label; }
    QString subtitle() const { return m_content.subtitle.value_or(QString()); }
    bool hasSubtitle() const { return m_content.subtitle.has_value(); }
    bool enabled() const { return m_content.enabled; }

Q_SIGNALS:
    void itemChanged();
    void contentChanged();

private:
    void refresh();

    QVariant m_item;
    QPointer<WatchedEntity> m_watching;
    PlayButtonContent m_content = playButtonContent(std::nullopt);
};

} // namespace tavio

Q_DECLARE_METATYPE(tavio::PlayButtonItem)
