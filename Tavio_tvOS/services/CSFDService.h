#pragma once

#include "Tavio_tvOS/services/HtmlDocument.h"
#include "platform/HttpProvider.h"
#include "platform/HttpTarget.h"
#include "platform/Publisher.h"

#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

namespace tavio {

// One ČSFD film page: "<csfd host>/film/<id>", the id escaped as one path segment.
class CSFDRequest : public platform::HttpTarget {
public:
    explicit CSFDRequest(QString id) : m_id(std::move(id)) {}
    QUrl baseURL() const override;
    QString path() const override;
    platform::HttpMethod method() const override { return platform::HttpMethod::Get; }
    platform::Task task() const override { return platform::Task::plain(); }
    qint64 maxResponseBytes() const override { return HtmlDocument::kMaxPageBytes; }

private:
    QString m_id;
};

// Finds the titles ČSFD lists as related to a film (or, for a TV show, as similar) and yields their
// ČSFD ids, in page order. A new service is made for each lookup.
class CSFDService {
public:
    CSFDService();

    // One result (the ids, or why there are none), delivered on the global queue; the publisher
    // itself never fails. The page is fetched and parsed at once, not on subscription. An id that
    // makes no page URL (or no configured host) gives a publisher that completes without a value.
    // A TV show switches the selector to ".similar a" for this and every later lookup.
    platform::Publisher<platform::Result<QStringList>> fetchRelated(const QString &id, bool isTvShow);

    // The last page parsed and the selector in use.
    std::shared_ptr<const HtmlDocument> document() const;
    QString selectPhrase() const;

    // The most related titles read from one page: a film page lists a row of them, and each goes on
    // to the catalogue and to the screen.
    static constexpr qsizetype kMaxRelatedIds = 100;

    // The ids the links of `document` that match `selectPhrase` name, the first kMaxRelatedIds.
    static platform::Result<QStringList> relatedIds(const HtmlDocument &document, const QString &selectPhrase);
    // The id a link names: every "/film/" removed, then the first non-empty piece between hyphens.
    static std::optional<QString> filmId(const QString &href);

private:
    struct State {
        mutable std::mutex mutex;
        std::shared_ptr<const HtmlDocument> document;
        QString selectPhrase = QStringLiteral(".related a");
    };
    std::shared_ptr<State> m_state;
    platform::HttpProvider<CSFDRequest> m_client;
};

} // namespace tavio
