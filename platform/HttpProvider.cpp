#include "platform/HttpProvider.h"

#include "platform/HttpEncoding.h"
#include "platform/HttpExchange.h"
#include "platform/NetworkThread.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <atomic>
#include <climits>

namespace platform {

namespace {

constexpr int defaultTransferTimeoutMs = 60000; // no byte for this long ends the request
std::atomic<int> transferTimeoutMs{defaultTransferTimeoutMs};
std::atomic<int> deadlineForTestingMs{0}; // > 0: in place of every target's own deadline

// The requests' own thread with the one QNetworkAccessManager: a request leaves and its answer is
// read while the GUI thread is busy (building screens at start, a player while its link is asked
// for).
NetworkThread &networkThread() {
    static NetworkThread *network = new NetworkThread(QStringLiteral("http-network"));
    return *network;
}

// Runs `work` on the network thread. False when there is no application to run it.
bool onNetworkThread(std::function<void()> work) {
    return QCoreApplication::instance() && networkThread().run(std::move(work));
}

// Runs `work` on the application's thread, where the plugins see the outcome as they always have.
void onApplicationThread(std::function<void()> work) {
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

// Called on the network thread only.
QNetworkAccessManager *networkManager() {
    return networkThread().manager();
}

// The error QNetworkReply reports for an answer with this HTTP status (none below 400). An answer
// whose error is exactly that one is a response; any other error (a cut connection, a corrupt body)
// is a failure below HTTP, even when a status line had arrived.
QNetworkReply::NetworkError errorForStatus(int status) {
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        if (status >= 400 && status < 500)
            return QNetworkReply::UnknownContentError;
        if (status >= 500 && status < 600)
            return QNetworkReply::UnknownServerError;
        return QNetworkReply::NoError;
    }
}

bool accepts(Validation validation, int status) {
    switch (validation) {
    case Validation::None:
        return true;
    case Validation::SuccessCodes:
        return status >= 200 && status < 300;
    case Validation::SuccessAndRedirectCodes:
        return status >= 200 && status < 400;
    }
    return true;
}

// The network stack's text names the URL in some messages; the query may hold a token.
QString withoutQuery(QString message, const QUrl &url) {
    const QString bare = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
    for (const QString &form : {url.toString(), url.toDisplayString(), QString::fromUtf8(url.toEncoded())})
        message.replace(form, bare);
    return message;
}

Result<Response> outcome(const HttpExchange &exchange, const HttpRequest &request) {
    QNetworkReply *reply = exchange.reply();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    Response response;
    response.statusCode = status.toInt();
    response.data = exchange.body();
    response.request = request;
    response.headers = reply->rawHeaderPairs();
    response.url = reply->url();
    if (exchange.refusal())
        return Error(HttpError::underlying(*exchange.refusal(), response));
    const QNetworkReply::NetworkError error = exchange.error();
    if (exchange.request().method != HttpMethod::Head && error == QNetworkReply::NoError &&
        answerCutShort(*reply, response.data.size()))
        return Error(HttpError::underlying(TransportError{int(QNetworkReply::RemoteHostClosedError),
                                                          QStringLiteral("The connection closed before the whole "
                                                                         "answer arrived")}));
    if (error == QNetworkReply::NoError || (status.isValid() && error == errorForStatus(response.statusCode)))
        return response;
    const TransportError transport{int(error), withoutQuery(exchange.errorString(), exchange.request().url)};
    return Error(HttpError::underlying(transport, status.isValid() ? std::optional(response) : std::nullopt));
}

// Sends on the network thread and calls `done` once on the application's thread, unless the
// subscription is cancelled.
void send(HttpRequest request, HttpExchange::Options options, SubscriptionPtr subscription,
          std::function<void(Result<Response>)> done) {
    auto start = [request, options, subscription, done] {
        if (subscription->isCancelled())
            return;
        auto *exchange = new HttpExchange(networkManager(), request, options, networkManager());
        QPointer<HttpExchange> guard(exchange);
        subscription->onCancel([guard] {
            onNetworkThread([guard] {
                if (guard)
                    guard->abort();
            });
        });
        QObject::connect(exchange, &HttpExchange::finished, exchange, [exchange, request, subscription, done] {
            exchange->deleteLater();
            if (subscription->isCancelled())
                return;
            onApplicationThread([subscription, done, result = outcome(*exchange, request)] {
                if (!subscription->isCancelled())
                    done(result);
            });
        });
        exchange->start();
    };
    if (!onNetworkThread(std::move(start))) {
        done(Error(HttpError::underlying(
            TransportError{int(QNetworkReply::UnknownNetworkError), QStringLiteral("No application to send on")})));
    }
}

} // namespace

bool answerCutShort(const QNetworkReply &reply, qint64 bodyBytes) {
    // The network stack drops the header when it unpacks a compressed body itself.
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() && length.toLongLong() > bodyBytes;
}

std::chrono::milliseconds HttpClient::transferTimeout() {
    return std::chrono::milliseconds(transferTimeoutMs.load());
}

void HttpClient::setTransferTimeoutForTesting(std::chrono::milliseconds timeout) {
    transferTimeoutMs.store(timeout.count() > 0 ? int(std::min<qint64>(timeout.count(), INT_MAX))
                                                : defaultTransferTimeoutMs);
}

void HttpClient::setDeadlineForTesting(std::chrono::milliseconds deadline) {
    deadlineForTestingMs.store(deadline.count() > 0 ? int(std::min<qint64>(deadline.count(), INT_MAX)) : 0);
}

bool HttpClient::runOnNetworkThreadForTesting(std::function<void()> work) {
    return onNetworkThread(std::move(work));
}

HttpClient::HttpClient(HttpPlugins plugins, Scheduler *callbackQueue)
    : m_plugins(std::move(plugins)), m_callbackQueue(callbackQueue) {}

Publisher<Response> HttpClient::requestPublisher(std::shared_ptr<const HttpTarget> target) const {
    Scheduler *delivery = m_callbackQueue ? m_callbackQueue : &mainScheduler();
    return Publisher<Response>::create([plugins = m_plugins, delivery, target](Subscriber<Response> subscriber) {
        auto finish = [plugins, delivery, target, subscriber](Result<Response> result) {
            for (const auto &plugin : plugins)
                plugin->didReceive(result, *target);
            for (const auto &plugin : plugins)
                result = plugin->process(std::move(result), *target);
            delivery->schedule([subscriber, result = std::move(result)] {
                if (!result.ok())
                    return subscriber.fail(result.error());
                subscriber.value(result.value());
                subscriber.finish();
            });
        };

        auto built = makeRequest(*target);
        if (!built)
            return finish(built.error());
        HttpRequest request = std::move(built).value();
        for (const auto &plugin : plugins)
            request = plugin->prepare(std::move(request), *target);
        for (const auto &plugin : plugins)
            plugin->willSend(request, *target);
        HttpExchange::Options options;
        options.carriesCredentials = target->carriesCredentials();
        options.transferTimeoutMs = transferTimeoutMs.load();
        options.maxBodyBytes = target->maxResponseBytes();
        const auto deadline = target->deadline();
        if (deadline.count() > 0) {
            const int shortened = deadlineForTestingMs.load();
            options.deadlineMs = shortened > 0 ? shortened : int(std::min<qint64>(deadline.count(), INT_MAX));
        }
        send(std::move(request), options, subscriber.subscription(),
             [finish, validation = target->validation()](Result<Response> result) {
                 if (result.ok() && !accepts(validation, result.value().statusCode))
                     result = Error(HttpError::statusCode(result.value()));
                 finish(std::move(result));
             });
    });
}

} // namespace platform
