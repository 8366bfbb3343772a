#include "platform/HttpExchange.h"

#include "platform/HttpError.h"
#include "platform/HttpRedirect.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace platform {

namespace {

QNetworkRequest toNetworkRequest(const HttpRequest &request, int transferTimeoutMs) {
    QNetworkRequest out(request.url);
    for (const auto &[name, value] : request.headers)
        out.setRawHeader(name, value);
    out.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                     request.cachePolicy == CachePolicy::ReloadIgnoringLocalCacheData ? QNetworkRequest::AlwaysNetwork
                                                                                      : QNetworkRequest::PreferNetwork);
    // Every redirect is checked here before it is followed.
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (transferTimeoutMs > 0)
        out.setTransferTimeout(transferTimeoutMs);
    return out;
}

QNetworkReply *dispatch(QNetworkAccessManager *manager, const HttpRequest &request, int transferTimeoutMs) {
    QNetworkRequest networkRequest = toNetworkRequest(request, transferTimeoutMs);
    if (request.body.isEmpty()) {
        switch (request.method) {
        case HttpMethod::Get:
            return manager->get(networkRequest);
        case HttpMethod::Head:
            return manager->head(networkRequest);
        case HttpMethod::Delete:
            return manager->deleteResource(networkRequest);
        case HttpMethod::Post:
        case HttpMethod::Put:
        case HttpMethod::Patch:
            // A body-less POST still says so, as servers may insist on a length.
            networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, 0);
            return manager->sendCustomRequest(networkRequest, httpMethodName(request.method));
        }
    }
    return manager->sendCustomRequest(networkRequest, httpMethodName(request.method), request.body);
}

// Where a redirect pointed, as an error may show it: no query or user info, which may hold secrets.
QUrl shownLocation(const QUrl &url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

} // namespace

HttpExchange::HttpExchange(QNetworkAccessManager *manager, HttpRequest request, Options options, QObject *parent)
    : QObject(parent), m_manager(manager), m_request(std::move(request)), m_options(options) {}

HttpExchange::~HttpExchange() {
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply;
    }
}

void HttpExchange::start() {
    sendHop();
}

void HttpExchange::abort() {
    if (m_reply && !m_finished)
        m_reply->abort(); // finishes the hop, and so the exchange
}

void HttpExchange::sendHop() {
    m_redirecting = false;
    QNetworkReply *reply = dispatch(m_manager, m_request, m_options.transferTimeoutMs);
    m_reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpExchange::hopHeaders);
    connect(reply, &QIODevice::readyRead, this, [this] {
        if (!m_redirecting)
            Q_EMIT readyRead();
    });
    connect(reply, &QNetworkReply::finished, this, &HttpExchange::hopFinished);
}

void HttpExchange::hopHeaders() {
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_redirecting = isFollowedRedirect(status) && m_reply->hasRawHeader("Location");
}

void HttpExchange::hopFinished() {
    QNetworkReply *reply = m_reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && isFollowedRedirect(status) && reply->hasRawHeader("Location")) {
        const QUrl to = redirectTarget(reply->url(), reply->rawHeader("Location"));
        std::optional<QString> refused;
        if (m_redirects >= kMaximumRedirects)
            refused = QStringLiteral("the request has already been redirected %1 times").arg(kMaximumRedirects);
        else
            refused = redirectRefusal(reply->url(), to, m_options.carriesCredentials);
        if (!refused) {
            ++m_redirects;
            m_request = redirectedRequest(m_request, status, to);
            reply->disconnect(this);
            reply->deleteLater();
            sendHop();
            return;
        }
        m_refusal = Error(RedirectRefusedError{shownLocation(to), *refused});
    }
    m_finished = true;
    Q_EMIT finished();
}

} // namespace platform
