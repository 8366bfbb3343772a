#pragma once

#include "MirelKit/VxSource.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace MirelKit {

// The paging block of a page; carried as decoded, its fields are the catalogue's own business.
class VxPagination {
public:
    static VxPagination fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    std::optional<QString> m_next;
    std::optional<QString> m_prev;
    qint64 m_page = 0;
    qint64 m_pageCount = 0;
    qint64 m_from = 0;
    qint64 m_limit = 0;
};

// One catalogue record: a title, season or episode.
class VxMedia {
public:
    const QString &id() const { return m_id; }
    std::optional<double> score() const { return m_score; }
    const VxSource &source() const { return m_source; }

    // The first record of the current sample page (VxFilterResult::mock()); none when it has none.
    static std::optional<VxMedia> mock();
    // Three copies of mock().
    static QList<VxMedia> mockCollection();

    static VxMedia fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    VxMedia(QString id, std::optional<double> score, VxSource source)
        : m_id(std::move(id)), m_score(score), m_source(std::move(source)) {}

    QString m_id;
    std::optional<double> m_score;
    VxSource m_source;
};

// A page of catalogue records: the answer to every filter request. It decodes all or nothing: one bad
// record fails the whole page, with an error naming where (e.g. "data[3]._source.info_labels.year").
class VxFilterResult {
public:
    VxFilterResult() = default; // the empty page

    const std::optional<VxPagination> &pagination() const { return m_pagination; }
    qint64 totalCount() const { return m_totalCount; }
    const QList<VxMedia> &data() const { return m_data; }

    // The built-in sample text: a page of two film records.
    static QByteArray sample();
    // The sample page, decoded once per process on first use, or the page last assigned. A sample
    // that does not decode gives the empty page (and a warning), never a stop.
    static VxFilterResult mock();
    static void setMock(VxFilterResult page);

    static VxFilterResult fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    std::optional<VxPagination> m_pagination;
    qint64 m_totalCount = 0;
    QList<VxMedia> m_data;
};

} // namespace MirelKit
