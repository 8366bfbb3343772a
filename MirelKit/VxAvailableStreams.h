#pragma once

#include "platform/Json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace MirelKit {

// One language of a title's streams and when it was added (an ISO 8601 text, kept as sent).
class VxItems {
public:
    const std::optional<QString> &lang() const { return m_lang; }
    const std::optional<QString> &date_added() const { return m_date_added; }
    static VxItems fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    std::optional<QString> m_lang;
    std::optional<QString> m_date_added;
};

// Language codes of the audio tracks (map) and their dated entries (items).
class VxAudio {
public:
    const std::optional<QStringList> &map() const { return m_map; }
    const std::optional<QList<VxItems>> &items() const { return m_items; }
    static VxAudio fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    std::optional<QStringList> m_map;
    std::optional<QList<VxItems>> m_items;
};

// The same for subtitles; a type of its own.
class VxSubtitles {
public:
    const std::optional<QStringList> &map() const { return m_map; }
    const std::optional<QList<VxItems>> &items() const { return m_items; }
    static VxSubtitles fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    std::optional<QStringList> m_map;
    std::optional<QList<VxItems>> m_items;
};

class VxLanguages {
public:
    const std::optional<VxAudio> &audio() const { return m_audio; }
    const std::optional<VxSubtitles> &subtitles() const { return m_subtitles; }
    static VxLanguages fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    std::optional<VxAudio> m_audio;
    std::optional<VxSubtitles> m_subtitles;
};

// How many streams the catalogue holds for a title, and in which languages ("available_streams").
class VxAvailableStreams {
public:
    qint64 count() const { return m_count; }
    const std::optional<VxLanguages> &languages() const { return m_languages; }
    static VxAvailableStreams fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    qint64 m_count = 0;
    std::optional<VxLanguages> m_languages;
};

} // namespace MirelKit
