/*
 * Fetches a film's page from the CSFD service and extracts the ids of related films from its
 * links. fetchRelated() requests the page for one id, parses the HTML, stores the document in the
 * shared State and resolves a future with the ids the current select phrase matches. State is
 * shared by pointer and guarded by its mutex, so document() and selectPhrase() may be read while a
 * lookup writes them.
 */
#include "Tavio_tvOS/services/CSFDService.h"

#include "Tavio_tvOS/services/ServiceHosts.h"
#include "platform/HttpEncoding.h"

namespace tavio {

QUrl CSFDRequest::baseURL() const {
    return serviceURL(QStringLiteral("csfd"), QStringLiteral("/film/"));
}

QString CSFDRequest::path() const {
    // The id is escaped as one path segment after the "/film/" base.
    return platform::pathSegment(m_id);
}

CSFDService::CSFDService() : m_state(std::make_shared<State>()), m_client({}, &platform::globalScheduler()) {}

std::shared_ptr<const HtmlDocument> CSFDService::document() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->document;
}

QString CSFDService::selectPhrase() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->selectPhrase;
}

std::optional<QString> CSFDService::filmId(const QString &href) {
    // "/film/12345-some-title/" becomes "12345-some-title/" and gives "12345"; an href of only
    // "/film/" or only dashes gives no id.
    QString rest = href;
    rest.remove(QStringLiteral("/film/"));
    const QStringList pieces = rest.split(u'-', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    return pieces.constFirst();
}

platform::Result<QStringList> CSFDService::relatedIds(const HtmlDocument &document, const QString &selectPhrase) {
    const platform::Result<CssSelector> selector = CssSelector::parse(selectPhrase);
    // A phrase that does not parse yields the parser's error.
    if (!selector)
        return selector.error();
    QStringList ids;
    for (const auto *element : selector.value().select(document)) {
        // At most kMaxRelatedIds ids, in document order; links without an id are skipped and do
        // not count.
        if (ids.size() == kMaxRelatedIds)
            break;
        if (std::optional<QString> id = filmId(CssSelector::attribute(element, "href")))
            ids.append(*id);
    }
    return ids;
}

platform::Publisher<platform::Result<QStringList>> CSFDService::fetchRelated(const QString &id, bool isTvShow) {
    using Outcome = platform::Result<QStringList>;
    const CSFDRequest request(id);
    // An empty id, or a link that cannot be built, gives a publisher that completes with no value.
    if (id.isEmpty() || !platform::joinPath(request.baseURL(), request.path()))
        return platform::Empty<Outcome>();
    if (isTvShow) {
        std::lock_guard lock(m_state->mutex);
        // A TV show switches the phrase for this lookup and all later ones; nothing here sets it
        // back.
        m_state->selectPhrase = QStringLiteral(".similar a");
    }
    const std::shared_ptr<State> state = m_state; // kept until the page is read
    const platform::Publisher<platform::Response> page = m_client.requestPublisher(request);
    return platform::Future<Outcome>([state, page](platform::Promise<Outcome> promise) {
        // Nothing cancels this: the lookup runs to its end even when nobody waits for it.
        page.subscribe(platform::Subscriber<platform::Response>(
            [state, promise](const platform::Response &response) {
                auto document = HtmlDocument::parse(response.data, response.header("Content-Type"));
                // A page that does not parse resolves with its error, and the stored document
                // stays as it was.
                if (!document) {
                    promise.resolve(Outcome(document.error()));
                    return;
                }
                QString phrase;
                {
                    std::lock_guard lock(state->mutex);
                    state->document = document.value();
                    // The phrase is read under the same lock the document is written under.
                    phrase = state->selectPhrase;
                }
                promise.resolve(relatedIds(*document.value(), phrase));
            },
            [promise](const platform::Completion &completion) {
                // Only a failed completion resolves here; a successful one has already resolved in
                // the value handler.
                if (completion.error)
                    promise.resolve(Outcome(*completion.error));
            },
            std::make_shared<platform::Subscription>()));
    });
}

} // namespace tavio
