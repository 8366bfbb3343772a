/*
 * Carries out the client's operations. Each builds a ResultStep (decoder, no-data text,
 * parse-error flag, caller's completion) and goes through sendTitle or sendLatest, which read the
 * key and build the request, into send. send subscribes to the provider, whose responses
 * checkResponse reduces before the step makes the result. Both providers get the client's
 * OperationQueue as their scheduler, and a mutex guards the key so setApiKey may run beside
 * operations on other threads.
 */
#include "fanart_client/FanartClient.h"

#include "fanart_client/FanArtError.h"

#include <QThreadPool>

#include <cmath>

namespace FanArtKit {

namespace {

// At most this many completions run at once; further ones wait in the pool's queue for a free
// thread.
constexpr int kMaxConcurrentCompletions = 10;

// Which no-data text an operation gets is chosen in its ResultStep: for example, movie uses
// kNoDataFound and latestShows kNoDataAvailable.
const QString kEmptyKey = QStringLiteral("Empty api_key");
const QString kNoDataFound = QStringLiteral("No data found");
const QString kNoData = QStringLiteral("No data");
const QString kNoDataAvailable = QStringLiteral("No data available");

// What came back, as the result steps see it: bytes only after status 200, FanArtError::unauthorized
// after 401, and neither for any other status or a failure below HTTP.
struct CheckedResponse {
    std::optional<QByteArray> data;
    std::optional<FanArtError> error;
};

// Only 200 yields bytes, even for an empty body; a 404 or 500 yields neither field, so the step
// falls through to its no-data text.
CheckedResponse checkResponse(const platform::Response &response) {
    if (response.statusCode == 200)
        return {response.data, std::nullopt};
    if (response.statusCode == 401)
        return {std::nullopt, FanArtError::unauthorized};
    return {};
}

// Turns a decode failure into an absent value, which is all ResultStep looks at.
template <class T> std::optional<T> decoded(const QByteArray &bytes) {
    return platform::decodeJson<T>(bytes).toOptional();
}

// A music answer: a JSON object, handed to the parser while its document lives.
template <class M>
std::optional<std::shared_ptr<const M>>
parsedMusic(const QByteArray &bytes, const FanartParser &parser,
            std::shared_ptr<const M> (FanartParser::*parse)(const platform::JsonObject &) const) {
    try {
        const platform::JsonDocument document(bytes);
        // A body that is valid JSON but has an array, string or number at its root counts as no
        // answer, like invalid JSON.
        if (document.root().type() != platform::JsonType::Object)
            return std::nullopt;
        return (parser.*parse)(document.root().toObject());
    } catch (const platform::JsonError &) {
        return std::nullopt;
    }
}

// `since` truncated toward zero, when it is finite and fits 64 bits.
std::optional<qint64> wholeSeconds(double since) {
    if (!std::isfinite(since))
        return std::nullopt;
    const double truncated = std::trunc(since);
    // The bounds are -2^63, a valid qint64, and 2^63, one past the largest, which a double can
    // hold exactly while it cannot hold 2^63-1. Out-of-range values such as 1e19 are refused,
    // because converting them would be undefined. Inside the range, 12.9 gives 12 and -3.7 gives
    // -3.
    if (truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(truncated);
}

} // namespace

// The queue every completion runs on: a pool of its own, so slow callers never hold up the main
// thread or the process's global pool.
class FanartClient::OperationQueue final : public platform::Scheduler {
public:
    OperationQueue() {
        m_pool.setObjectName(QStringLiteral("fanart-client"));
        m_pool.setMaxThreadCount(kMaxConcurrentCompletions);
    }
    // Waits for running and queued completions, so none runs after the pool is gone.
    ~OperationQueue() override { m_pool.waitForDone(); }

    void schedule(std::function<void()> work) override { m_pool.start(std::move(work)); }
    // The main scheduler's timer holds the delay, and only when it fires is the work moved onto
    // this pool, so delayed work still runs here. The lambda captures this, so the queue must
    // outlive the delay.
    void scheduleAfter(platform::Milliseconds delay, std::function<void()> work) override {
        platform::mainScheduler().scheduleAfter(
            delay, [this, work = std::move(work)]() mutable { schedule(std::move(work)); });
    }
    platform::Milliseconds now() const override { return platform::mainScheduler().now(); }

private:
    QThreadPool m_pool;
};

// How one operation turns what came back into its result.
template <class T> struct FanartClient::ResultStep {
    std::function<std::optional<T>(const QByteArray &)> decode;
    QString noDataText;
    bool undecodableIsParseError = false; // else a body that does not decode counts as no answer
    CompletionHandler<T> completion;

    // Decodable bytes always win. Undecodable bytes give the parse error only when the flag is
    // set; otherwise the step gives the 401 error, then the no-data text. checkResponse never sets
    // both fields, so a 200 with a bad body on latestShows ends at "No data available".
    FanartResult<T> operator()(const CheckedResponse &checked) const {
        if (checked.data) {
            if (std::optional<T> value = decode(*checked.data))
                return FanartResult<T>::success(std::move(*value));
            if (undecodableIsParseError)
                return FanartResult<T>::error(reasonText(FanArtError::parseError));
        }
        if (checked.error)
            return FanartResult<T>::error(reasonText(*checked.error));
        return FanartResult<T>::error(noDataText);
    }
};

// The function-local static is built on the first call, with thread-safe initialisation, and
// destroyed at exit, when the queue's destructor waits for pending completions.
FanartClient &FanartClient::shared() {
    static FanartClient client;
    return client;
}

// m_queue is declared before both providers, so it is built first and the raw pointer they receive
// already points at a live queue. The providers are also destroyed before it, so reordering these
// members would break both.
FanartClient::FanartClient()
    : m_queue(std::make_unique<OperationQueue>()), m_provider({}, m_queue.get()), m_imageProvider({}, m_queue.get()) {}

FanartClient::~FanartClient() = default;

std::optional<QString> FanartClient::apiKey() const {
    // Returns a copy made under the lock, so a concurrent setApiKey never changes the text a
    // caller holds.
    QMutexLocker lock(&m_keyMutex);
    return m_apiKey;
}

void FanartClient::setApiKey(std::optional<QString> apiKey) {
    QMutexLocker lock(&m_keyMutex);
    m_apiKey = std::move(apiKey);
}

// Reads the key once. A present key, even an empty one, is copied out and the operation goes on.
// An absent key calls the completion at once, on the calling thread, with kEmptyKey, and returns
// true so the caller stops.
template <class T> bool FanartClient::refuseWithoutKey(const ResultStep<T> &step, QString &key) const {
    const std::optional<QString> current = apiKey();
    if (current) {
        key = *current;
        return false;
    }
    step.completion(FanartResult<T>::error(kEmptyKey));
    return true;
}

template <class T> void FanartClient::send(FanartRequest request, ResultStep<T> step) const {
    auto subscription = std::make_shared<platform::Subscription>();
    // A response calls the completion with the step's result. On the end signal only a failure
    // calls it, with an empty CheckedResponse, so a response followed by a normal finish is not
    // answered twice.
    m_provider.requestPublisher(std::move(request))
        .subscribe(platform::Subscriber<platform::Response>(
            [step](platform::Response response) { step.completion(step(checkResponse(response))); },
            [step](platform::Completion completion) {
                if (!completion.isFinished()) // below HTTP: no bytes, and not an error of the service's
                    step.completion(step(CheckedResponse{}));
            },
            subscription));
}

template <class T>
void FanartClient::sendTitle(FanartRequest::Case endpoint, const QString &identifier, ResultStep<T> step) const {
    QString key;
    if (refuseWithoutKey(step, key))
        return;
    send(FanartRequest::title(endpoint, identifier, key), std::move(step));
}

template <class T> void FanartClient::sendLatest(FanartRequest::Case endpoint, double since, ResultStep<T> step) const {
    QString key;
    if (refuseWithoutKey(step, key))
        return;
    const std::optional<qint64> seconds = wholeSeconds(since);
    if (!seconds) {
        // Nothing is sent, but the answer still goes through the queue, so it arrives on a pool
        // thread like every other. For example, since = NaN on latestMovies gives "No data".
        m_queue->schedule([step] { step.completion(step(CheckedResponse{})); });
        return;
    }
    send(FanartRequest::latest(endpoint, *seconds, key), std::move(step));
}

void FanartClient::movie(qint64 tmdb, CompletionHandler<FanArtMovie> completionHandler) const {
    movie(MovieIdentifier(tmdb), std::move(completionHandler));
}

void FanartClient::movie(const QString &imdb, CompletionHandler<FanArtMovie> completionHandler) const {
    movie(MovieIdentifier(imdb), std::move(completionHandler));
}

void FanartClient::movie(const MovieIdentifier &identifier, CompletionHandler<FanArtMovie> completionHandler) const {
    // A TMDB number is written in decimal, so 550 becomes "550"; an IMDb text is sent unchanged.
    const QString id = std::holds_alternative<qint64>(identifier) ? QString::number(std::get<qint64>(identifier))
                                                                  : std::get<QString>(identifier);
    // Only movie sets the parse-error flag, which is why its bad-body answer differs from the
    // other JSON operations.
    sendTitle(FanartRequest::Case::movie, id,
              ResultStep<FanArtMovie>{&decoded<FanArtMovie>, kNoDataFound, true, std::move(completionHandler)});
}

void FanartClient::latestMovies(double since, CompletionHandler<QList<FanArtLatestMovie>> completionHandler) const {
    sendLatest(FanartRequest::Case::latestMovies, since,
               ResultStep<QList<FanArtLatestMovie>>{&decoded<QList<FanArtLatestMovie>>, kNoData, false,
                                                    std::move(completionHandler)});
}

void FanartClient::show(qint64 identifier, CompletionHandler<FanArtTVShow> completionHandler) const {
    sendTitle(FanartRequest::Case::show, QString::number(identifier),
              ResultStep<FanArtTVShow>{&decoded<FanArtTVShow>, kNoData, false, std::move(completionHandler)});
}

void FanartClient::latestShows(double since, CompletionHandler<QList<FanArtLatestTVShow>> completionHandler) const {
    sendLatest(FanartRequest::Case::latestShows, since,
               ResultStep<QList<FanArtLatestTVShow>>{&decoded<QList<FanArtLatestTVShow>>, kNoDataAvailable, false,
                                                     std::move(completionHandler)});
}

void FanartClient::latestArtists(double since, CompletionHandler<QList<FanArtLatestTVShow>> completionHandler) const {
    sendLatest(FanartRequest::Case::latestArtists, since,
               ResultStep<QList<FanArtLatestTVShow>>{&decoded<QList<FanArtLatestTVShow>>, kNoDataAvailable, false,
                                                     std::move(completionHandler)});
}

template <class M>
void FanartClient::sendMusic(FanartRequest::Case endpoint, const QString &identifier, MusicParse<M> parse,
                             CompletionHandler<std::shared_ptr<const M>> completionHandler) const {
    // Captures only the parser's address; it stays valid because m_parser is a member of the
    // client, which only shared() creates and which lives for the whole run.
    const FanartParser *parser = &m_parser;
    auto decode = [parser, parse](const QByteArray &bytes) { return parsedMusic<M>(bytes, *parser, parse); };
    sendTitle(endpoint, identifier,
              ResultStep<std::shared_ptr<const M>>{decode, kNoDataAvailable, false, std::move(completionHandler)});
}

void FanartClient::musicArtist(const QString &identifier,
                               CompletionHandler<std::shared_ptr<const MusicArtistArt>> completionHandler) const {
    sendMusic(FanartRequest::Case::musicArtist, identifier, &FanartParser::parseMusicArtist,
              std::move(completionHandler));
}

void FanartClient::musicLabel(const QString &identifier,
                              CompletionHandler<std::shared_ptr<const MusicLabelArt>> completionHandler) const {
    sendMusic(FanartRequest::Case::musicLabel, identifier, &FanartParser::parseMusicLabel,
              std::move(completionHandler));
}

void FanartClient::musicAlbum(const QString &identifier,
                              CompletionHandler<std::shared_ptr<const MusicAlbumArt>> completionHandler) const {
    sendMusic(FanartRequest::Case::musicAlbum, identifier, &FanartParser::parseMusicAlbum,
              std::move(completionHandler));
}

void FanartClient::downloadImage(const QUrl &url,
                                 std::function<void(std::optional<QByteArray>)> completionHandler) const {
    auto subscription = std::make_shared<platform::Subscription>();
    // Uses the image provider and never reads the key, so an absent key does not stop a download.
    m_imageProvider.requestPublisher(FanartImageRequest(url))
        .subscribe(platform::Subscriber<platform::Response>(
            [completionHandler](platform::Response response) {
                // Any status but 200 gives nothing, while a 200 with an empty body gives empty
                // bytes.
                completionHandler(response.statusCode == 200 ? std::optional(response.data) : std::nullopt);
            },
            [completionHandler](platform::Completion completion) {
                if (!completion.isFinished())
                    completionHandler(std::nullopt);
            },
            subscription));
}

} // namespace FanArtKit
