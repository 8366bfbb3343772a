/*
 * Runs the speed test as a chain. Webshare's stream answer supplies a link, download() fetches
 * that link on the main thread in a session of its own under a deadline timer while counting
 * bytes, and rate() turns the bytes and clock time into Mbit/s. The rate is written to user
 * defaults only while the SpeedTest that started the test still exists. That is tracked through a
 * weak pointer to m_alive.
 */
#include "Tavio_tvOS/services/SpeedTest.h"

#include "Tavio_tvOS/core/Log.h"
#include "WSKit/WebshareService.h"
#include "platform/CommonErrorTexts.h"
#include "platform/HttpError.h"
#include "platform/HttpExchange.h"
#include "platform/HttpProvider.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace tavio {

namespace {

const QString kNetworkSpeed = QStringLiteral("NetworkSpeed");

struct Measurement {
    qint64 bytes = 0;
    double rate = 0;
};

// The timer starts on the first call, so values are seconds since then; only differences between
// two calls are used.
double steadySeconds() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(timer.nsecsElapsed()) / 1e9;
}

// Runs the work at once when already on the main thread, and otherwise queues it on the
// application object; an application instance must exist.
void onMainThread(std::function<void()> work) {
    QCoreApplication *app = QCoreApplication::instance();
    if (QThread::currentThread() == app->thread())
        work();
    else
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

// One download of `url` in a session of its own (no cache, no stored cookies or credentials),
// counted as it arrives and not kept, so it has no size limit. The time limit covers everything
// from the start to the last byte. Sent once, its redirects followed by the rule of every request.
platform::Publisher<Measurement> download(const QUrl &url, const SpeedTest::Clock &clock,
                                          std::chrono::milliseconds limit) {
    return platform::Publisher<Measurement>::create([url, clock, limit](platform::Subscriber<Measurement> subscriber) {
        // Checked here because onMainThread reads the application instance.
        if (!QCoreApplication::instance())
            return subscriber.fail(platform::GenericError{QStringLiteral("No application to download on")});
        onMainThread([url, clock, limit, subscriber] {
            // A cancel that arrives before the queued start runs means nothing is created or sent.
            if (subscriber.subscription()->isCancelled())
                return;
            // A fresh manager per download means no shared cache, cookies or credentials. The
            // exchange is its child, and the finished handler deletes the manager, which takes the
            // exchange and its timer with it.
            auto *manager = new QNetworkAccessManager(QCoreApplication::instance());
            platform::HttpRequest request;
            request.url = url;
            request.cachePolicy = platform::CachePolicy::ReloadIgnoringLocalCacheData;
            platform::HttpExchange::Options options;
            options.keepsBody = false; // counted as it comes, below
            auto *exchange = new platform::HttpExchange(manager, request, options, manager);
            // Taken before start(), so connecting and the request count toward the elapsed time,
            // as does the deadline.
            const double start = clock();
            auto *deadline = new QTimer(exchange);
            deadline->setSingleShot(true);
            // Shared because the handlers below outlive this lambda and all read the same count
            // and time-out flag.
            auto bytes = std::make_shared<qint64>(0);
            auto timedOut = std::make_shared<bool>(false);

            // Reads whatever is available in 64 KiB chunks and keeps only the count. It runs on
            // each readyRead and once more at finish, so bytes still buffered are counted.
            const auto drain = [exchange, bytes] {
                QNetworkReply *reply = exchange->reply();
                if (!reply || !reply->isOpen()) // aborted
                    return;
                char buffer[64 * 1024];
                for (qint64 n; (n = reply->read(buffer, sizeof buffer)) > 0;)
                    *bytes += n;
            };
            QObject::connect(exchange, &platform::HttpExchange::readyRead, exchange, drain);
            QObject::connect(deadline, &QTimer::timeout, exchange, [exchange, timedOut] {
                *timedOut = true;
                exchange->abort();
            });
            QObject::connect(exchange, &platform::HttpExchange::finished, exchange,
                             [exchange, manager, bytes, timedOut, clock, start, subscriber, drain] {
                                 // The last drain comes before the clock is read, so late bytes
                                 // fall inside the measured time.
                                 drain();
                                 const double elapsed = clock() - start;
                                 manager->deleteLater();
                                 QNetworkReply *reply = exchange->reply();
                                 const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                                 // Checked first, so a download the deadline aborted fails as a
                                 // time-out and not with whatever the abort left behind.
                                 if (*timedOut)
                                     return subscriber.fail(platform::HttpError::underlying(platform::TransportError{
                                         int(QNetworkReply::TimeoutError), QStringLiteral("The request timed out.")}));
                                 if (exchange->refusal())
                                     return subscriber.fail(platform::HttpError::underlying(*exchange->refusal()));
                                 // Any status outside 200–299 fails with a response that holds
                                 // only the code and URL. A reply without a status, such as one
                                 // that is not HTTP, goes on to the checks below.
                                 if (status.isValid() && (status.toInt() < 200 || status.toInt() >= 300)) {
                                     platform::Response response;
                                     response.statusCode = status.toInt();
                                     response.url = reply->url();
                                     return subscriber.fail(platform::HttpError::statusCode(response));
                                 }
                                 if (exchange->error() != QNetworkReply::NoError)
                                     return subscriber.fail(platform::HttpError::underlying(
                                         platform::TransportError{int(exchange->error()), exchange->errorString()}));
                                 // A file cut short is no measurement of the whole file.
                                 if (platform::answerCutShort(*reply, *bytes))
                                     return subscriber.fail(platform::HttpError::underlying(platform::TransportError{
                                         int(QNetworkReply::RemoteHostClosedError),
                                         QStringLiteral("The connection closed before the whole file arrived")}));
                                 // For example, 10,485,760 bytes in 4 s gives 10485760 / 4 × 8 /
                                 // 1,048,576 = 20 Mbit/s.
                                 subscriber.value({*bytes, SpeedTest::rate(*bytes, elapsed)});
                                 subscriber.finish();
                             });
            // The guard turns a cancel that comes after the exchange is gone into nothing. The
            // abort is moved to the main thread because the cancel may arrive from another thread.
            QPointer<platform::HttpExchange> guard(exchange);
            subscriber.subscription()->onCancel([guard] {
                onMainThread([guard] {
                    if (guard)
                        guard->abort();
                });
            });
            exchange->start();
            // The timer starts only after the exchange, and uses the limit the test was built with
            // (10 s by default).
            deadline->start(limit);
        });
    });
}

} // namespace

SpeedTest::SpeedTest(WSKit::WebshareService &webshareService)
    : SpeedTest(webshareService, &steadySeconds, std::chrono::seconds(10)) {}

SpeedTest::SpeedTest(WSKit::WebshareService &webshareService, Clock clock, std::chrono::milliseconds timeLimit)
    : m_webshare(webshareService), m_clock(std::move(clock)), m_timeLimit(timeLimit) {}

// Bytes per second times 8 bits, divided by 1,048,576 to give megabits.
double SpeedTest::rate(qint64 bytes, double elapsed) {
    if (elapsed == 0)
        return -1.0 * 8 / 1024 / 1024;
    return double(bytes) / elapsed * 8 / 1024 / 1024;
}

QString SpeedTest::formatted(double rate) {
    // One decimal, rounded: 12.345 gives "12.3 Mbps".
    return QString::asprintf("%.1f Mbps", rate);
}

double SpeedTest::lastSpeed() const {
    // Whatever the last successful test stored under "NetworkSpeed".
    return platform::UserDefaults::standard().doubleValue(kNetworkSpeed);
}

platform::Publisher<QString> SpeedTest::test() {
    // Copied so the chain never captures this. alive is weak, so a test still running neither
    // keeps the flag alive nor writes after destruction.
    const Clock clock = m_clock;
    const std::chrono::milliseconds limit = m_timeLimit;
    const std::weak_ptr<int> alive = m_alive;
    return m_webshare.getStream(testFileIdent())
        .tryMap([](const WSKit::WSStreamModel &answer) {
            // A missing link is thrown as noLinkInformation, which tryMap turns into the test's
            // failure before any download.
            const std::optional<QUrl> link = answer.createLink();
            if (!link)
                throw platform::Error(SpeedTestError::noLinkInformation);
            return *link;
        })
        .flatMap([clock, limit, alive](const QUrl &link) {
            return download(link, clock, limit)
                .handleEvents(
                    {},
                    [alive](const Measurement &measured) {
                        if (alive.expired())
                            return;
                        platform::UserDefaults &defaults = platform::UserDefaults::standard();
                        defaults.setValue(kNetworkSpeed, measured.rate);
                        defaults.synchronize();
                        Log::write(QStringLiteral("Download Speed: ") + QString::number(measured.rate));
                    },
                    [](const platform::Completion &completion) {
                        // The failure is only logged here; it still reaches the subscriber
                        // unchanged.
                        if (completion.error)
                            Log::write(QStringLiteral("Speed Test Error: ") + completion.error->description());
                    });
        })
        .map([](const Measurement &measured) { return formatted(measured.rate); });
}

QString errorDescription(SpeedTest::SpeedTestError error) {
    return platform::genericErrorDescription(QStringLiteral("Tavio_tvOS.SpeedTest.SpeedTestError"), int(error));
}

} // namespace tavio
