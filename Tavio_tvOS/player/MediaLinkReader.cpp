#include "Tavio_tvOS/player/MediaLinkReader.h"

#include "Tavio_tvOS/player/PlayerLogging.h"
#include "platform/HttpError.h"
#include "platform/HttpExchange.h"
#include "platform/HttpProvider.h"
#include "platform/HttpRedirect.h"
#include "platform/NetworkThread.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>

namespace tavio {

namespace {

constexpr qsizetype kBufferLimit = 1024 * 1024;  // answer bytes waiting for libVLC to read them
constexpr qint64 kReplyBufferLimit = 512 * 1024; // and inside the network stack before it stops reading
constexpr qsizetype kHeadLength = 1024;          // what tells a video from text
constexpr qsizetype kCompactAfter = 256 * 1024;  // read bytes dropped from the front past this
constexpr int kReconnects = 1;                   // per break of an answer that had brought bytes
// How long a request waits for its answer's head, redirects included; the body has no bound in time.
constexpr int kHeadDeadlineMs = 45000;
std::atomic<int> headDeadlineMs{kHeadDeadlineMs};

// The players' network thread with its own access manager.
platform::NetworkThread *networkThread() {
    static auto *network = new platform::NetworkThread(QStringLiteral("player-network"));
    return network;
}

QNetworkAccessManager *networkManager() {
    return networkThread()->manager();
}

// Runs `work` on the players' network thread; nothing once it has ended (the app is quitting).
void onNetworkThread(std::function<void()> work) {
    networkThread()->run(std::move(work));
}

// The first and total byte of a 206 answer's "Content-Range: bytes a-b/total" (total -1 for "*").
std::optional<std::pair<qint64, qint64>> contentRange(const QByteArray &value) {
    static const QRegularExpression pattern(QStringLiteral("^\\s*bytes\\s+(\\d+)-\\d+/(\\d+|\\*)\\s*$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(value));
    if (!match.hasMatch())
        return std::nullopt;
    bool firstOk = false;
    const qint64 first = match.captured(1).toLongLong(&firstOk);
    bool totalOk = false;
    const qint64 total = match.captured(2) == QLatin1String("*") ? -1 : match.captured(2).toLongLong(&totalOk);
    if (!firstOk || (total != -1 && !totalOk))
        return std::nullopt;
    return std::pair(first, total);
}

// Why an answer failed before its head was taken: never the network stack's text, which holds the
// signed link.
PlaybackFailure failureOf(const platform::HttpExchange &exchange, QNetworkReply::NetworkError error,
                          const QVariant &status) {
    // A redirect the rule refused (out of http(s), or from https down to http, or to no address at
    // all); a loop of them leads nowhere.
    const auto &refusal = exchange.refusal();
    if (refusal && refusal->is<platform::RedirectRefusedError>()) {
        const QUrl &to = refusal->as<platform::RedirectRefusedError>()->location;
        return platform::redirectRefusal(exchange.request().url, to, false)
                   ? PlaybackFailure::of(PlaybackFailure::Kind::leftTheWeb)
                   : PlaybackFailure::of(PlaybackFailure::Kind::unreachable);
    }
    // A body past its bound: the reader bounds no answer it takes, so this was a redirect's.
    if (refusal && refusal->is<platform::ResponseTooLargeError>())
        return PlaybackFailure::of(PlaybackFailure::Kind::redirectNotFollowed);
    // Cut off: a head that did not come in time.
    if (refusal || error == QNetworkReply::TimeoutError)
        return PlaybackFailure::of(PlaybackFailure::Kind::unreachable);
    if (error == QNetworkReply::ProtocolUnknownError)
        return PlaybackFailure::of(PlaybackFailure::Kind::leftTheWeb);
    if (status.isValid() && status.toInt() != 200 && status.toInt() != 206)
        return PlaybackFailure::refused(status.toInt());
    return PlaybackFailure::of(PlaybackFailure::Kind::unreachable);
}

} // namespace

bool looksLikeText(const QByteArray &head) {
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return true;
    for (const char c : head.first(std::min(head.size(), kHeadLength))) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f')
            return false;
    }
    return true;
}

// Shared by the reader, libVLC's threads and the network thread; the requests' handlers hold it, so
// a late answer after the reader went finds it still there.
struct MediaLinkReader::State {
    explicit State(QUrl url) : link(std::move(url)), url(link) {}

    const QUrl link;

    mutable std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex.
    QUrl url;                 // where requests go: the link, then where its redirects ended
    quint64 lastId = 0;       // ids of the requests made
    quint64 request = 0;      // the current request's id; 0 while none runs
    bool accepted = false;    // its answer's head came and announces the bytes asked for
    bool replyDone = false;   // its answer ended well; bytes may still wait in the network stack
    bool complete = false;    // ... and all of them are in the buffer
    bool broken = false;      // it failed after its head
    bool moreInReply = false; // bytes wait in the network stack while the buffer is full
    bool pullAsked = false;
    int reconnectsLeft = kReconnects;
    QByteArray buffer; // answer bytes; those from `consumed` on are unread
    qsizetype consumed = 0;
    qint64 position = 0; // the stream offset of the next byte read() hands out
    qint64 skip = 0;     // answer bytes before `position` to drop (a server that ignored the range)
    qint64 size = -1;    // the whole media, once an answer told it
    std::optional<PlaybackFailure> failure;
    bool interrupted = false;

    // Network thread only.
    QPointer<platform::HttpExchange> exchange;
    quint64 replyId = 0;

    qsizetype unread() const { return buffer.size() - consumed; }

    // Everything below with the mutex held.
    void start(const std::shared_ptr<State> &self, qint64 offset);
    void cancel(const std::shared_ptr<State> &self);
    void askPull(const std::shared_ptr<State> &self);
    void take(QNetworkReply *reply);

    // Network thread.
    static void send(const std::shared_ptr<State> &self, quint64 id, const QUrl &url, qint64 offset);
    static void onHead(const std::shared_ptr<State> &self, quint64 id, platform::HttpExchange *exchange, qint64 offset);
    static void onData(const std::shared_ptr<State> &self, quint64 id, platform::HttpExchange *exchange);
    static void onFinished(const std::shared_ptr<State> &self, quint64 id, platform::HttpExchange *exchange);
    static void dropReply(const std::shared_ptr<State> &self);
};

void MediaLinkReader::State::start(const std::shared_ptr<State> &self, qint64 offset) {
    request = ++lastId;
    accepted = replyDone = complete = broken = moreInReply = pullAsked = false;
    buffer.clear();
    consumed = 0;
    skip = 0;
    position = offset;
    onNetworkThread([self, id = request, target = url, offset] { send(self, id, target, offset); });
}

void MediaLinkReader::State::cancel(const std::shared_ptr<State> &self) {
    if (request == 0)
        return;
    request = 0;
    accepted = replyDone = complete = broken = moreInReply = pullAsked = false;
    buffer.clear();
    consumed = 0;
    skip = 0;
    onNetworkThread([self] { dropReply(self); });
}

void MediaLinkReader::State::askPull(const std::shared_ptr<State> &self) {
    if (!moreInReply || pullAsked || unread() > kBufferLimit / 2)
        return;
    pullAsked = true;
    onNetworkThread([self, id = request] {
        std::unique_lock lock(self->mutex);
        if (id != self->request || !self->exchange || !self->exchange->reply())
            return;
        self->pullAsked = false;
        self->take(self->exchange->reply());
        self->changed.notify_all();
    });
}

// Moves what the network stack holds into the buffer, up to its limit (network thread, mutex held).
void MediaLinkReader::State::take(QNetworkReply *from) {
    while (from->bytesAvailable() > 0) {
        if (skip > 0) {
            skip -= from->skip(std::min(skip, from->bytesAvailable()));
            continue;
        }
        const qsizetype room = kBufferLimit - unread();
        if (room <= 0)
            break;
        if (consumed > kCompactAfter && consumed > buffer.size() / 2) {
            buffer.remove(0, consumed);
            consumed = 0;
        }
        const QByteArray bytes = from->read(std::min<qint64>(room, from->bytesAvailable()));
        if (bytes.isEmpty())
            break;
        buffer.append(bytes);
        reconnectsLeft = kReconnects;
    }
    moreInReply = from->bytesAvailable() > 0;
    complete = replyDone && !moreInReply;
}

void MediaLinkReader::State::send(const std::shared_ptr<State> &self, quint64 id, const QUrl &url, qint64 offset) {
    dropReply(self);
    {
        std::lock_guard lock(self->mutex);
        if (id != self->request)
            return;
    }
    platform::HttpRequest request;
    request.url = url;
    // The bytes as stored: the offsets libVLC seeks to count them, not those of a compressed answer.
    request.headers = {{"Range", "bytes=" + QByteArray::number(offset) + '-'}, {"Accept-Encoding", "identity"}};
    request.cachePolicy = platform::CachePolicy::ReloadIgnoringLocalCacheData;
    platform::HttpExchange::Options options;
    // The link carries nothing of the viewer's (no token or key), so its redirects may change origin;
    // the rule of every request still holds: within http(s), never from https down to http.
    options.carriesCredentials = false;
    options.transferTimeoutMs = int(platform::HttpClient::transferTimeout().count());
    options.headDeadlineMs = headDeadlineMs.load();
    options.readBufferBytes = kReplyBufferLimit;
    options.keepsBody = false; // read into the buffer below as libVLC takes it
    options.plainGet = true;
    auto *exchange = new platform::HttpExchange(networkManager(), request, options, networkManager());
    self->exchange = exchange;
    self->replyId = id;
    QObject *context = networkThread()->context();
    QObject::connect(exchange, &platform::HttpExchange::headersReceived, context,
                     [self, id, exchange, offset] { onHead(self, id, exchange, offset); });
    QObject::connect(exchange, &platform::HttpExchange::readyRead, context,
                     [self, id, exchange] { onData(self, id, exchange); });
    QObject::connect(exchange, &platform::HttpExchange::finished, context,
                     [self, id, exchange] { onFinished(self, id, exchange); });
    exchange->start();
}

void MediaLinkReader::State::onHead(const std::shared_ptr<State> &self, quint64 id, platform::HttpExchange *exchange,
                                    qint64 offset) {
    QNetworkReply *reply = exchange->reply();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    std::lock_guard lock(self->mutex);
    if (id != self->request || self->accepted)
        return;
    if (status == 206) {
        const auto range = contentRange(reply->rawHeader("Content-Range"));
        if (!range || range->first > offset)
            return; // not the bytes asked for: ends as a failure below
        self->skip = offset - range->first;
        if (self->size < 0 && range->second >= 0)
            self->size = range->second;
    } else if (status == 200) {
        // The whole file, from its start.
        self->skip = offset;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (self->size < 0 && length.isValid())
            self->size = length.toLongLong();
    } else if (platform::isFollowedRedirect(status)) {
        // A redirect the exchange hands on has no Location it could read: none came, or one past the
        // network stack's limit of a header line, which then drops every header of the answer, its
        // length too, and waits for a close that may never come. Its body tells nothing more.
        self->failure = PlaybackFailure::of(PlaybackFailure::Kind::redirectNotFollowed);
        qCWarning(lcPlayer).noquote() << "The stream's link failed:" << self->failure->description();
        self->cancel(self);
        self->changed.notify_all();
        return;
    } else {
        return; // an error status: the answer's end says what went wrong
    }
    self->accepted = true;
    self->url = exchange->request().url; // later ranges go where the redirects ended
    self->changed.notify_all();
}

void MediaLinkReader::State::onData(const std::shared_ptr<State> &self, quint64 id, platform::HttpExchange *exchange) {
    std::lock_guard lock(self->mutex);
    if (id != self->request || !self->accepted)
        return;
    self->take(exchange->reply());
    self->changed.notify_all();
}

void MediaLinkReader::State::onFinished(const std::shared_ptr<State> &self, quint64 id,
                                        platform::HttpExchange *exchange) {
    QNetworkReply *reply = exchange->reply();
    const QNetworkReply::NetworkError error = exchange->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    std::lock_guard lock(self->mutex);
    if (id != self->request)
        return;
    if (!self->accepted) {
        if (!self->failure)
            self->failure = failureOf(*exchange, error, status);
        qCWarning(lcPlayer).noquote() << "The stream's link failed:" << self->failure->description();
    } else if (error == QNetworkReply::NoError) {
        self->replyDone = true;
        self->take(reply);
    } else {
        self->take(reply);
        self->broken = true;
        self->moreInReply = false;
    }
    self->changed.notify_all();
}

void MediaLinkReader::State::dropReply(const std::shared_ptr<State> &self) {
    QPointer<platform::HttpExchange> exchange;
    {
        std::lock_guard lock(self->mutex);
        if (self->exchange && self->replyId == self->request)
            return; // still the current one
        exchange = self->exchange;
        self->exchange = nullptr;
    }
    if (exchange) {
        exchange->disconnect(networkThread()->context());
        exchange->abort();
        exchange->deleteLater();
    }
}

MediaLinkReader::MediaLinkReader(QUrl link) : m_state(std::make_shared<State>(std::move(link))) {
    networkThread(); // started here, on the thread that owns the player
}

MediaLinkReader::~MediaLinkReader() {
    std::lock_guard lock(m_state->mutex);
    m_state->interrupted = true;
    m_state->cancel(m_state);
    m_state->changed.notify_all();
}

void MediaLinkReader::interrupt() {
    std::lock_guard lock(m_state->mutex);
    m_state->interrupted = true;
    m_state->cancel(m_state);
    m_state->changed.notify_all();
}

void MediaLinkReader::resume() {
    std::lock_guard lock(m_state->mutex);
    m_state->interrupted = false;
}

void MediaLinkReader::setHeadDeadlineForTesting(std::chrono::milliseconds deadline) {
    headDeadlineMs.store(deadline.count() > 0 ? int(std::min<qint64>(deadline.count(), INT_MAX)) : kHeadDeadlineMs);
}

std::optional<PlaybackFailure> MediaLinkReader::failure() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->failure;
}

int MediaLinkReader::open(void *opaque, void **data, uint64_t *size) {
    auto *reader = static_cast<MediaLinkReader *>(opaque);
    *data = reader;
    const std::shared_ptr<State> &state = reader->m_state;
    std::unique_lock lock(state->mutex);
    state->failure.reset();
    state->reconnectsLeft = kReconnects;
    if (state->interrupted)
        return -1;
    state->start(state, 0);
    // The answer's head, then enough of its body to tell a video from text.
    const auto decided = [&] {
        if (state->interrupted || state->failure)
            return true;
        if (!state->accepted)
            return false;
        const qsizetype wanted = state->size >= 0 ? std::min<qint64>(kHeadLength, state->size) : kHeadLength;
        return state->unread() >= wanted || state->complete || state->broken;
    };
    state->changed.wait(lock, decided);
    if (state->interrupted || state->failure)
        return -1;
    if (state->unread() == 0 || looksLikeText(state->buffer.mid(state->consumed, kHeadLength))) {
        state->failure = PlaybackFailure::of(state->unread() == 0 ? PlaybackFailure::Kind::unplayable
                                                                  : PlaybackFailure::Kind::notAVideo);
        qCWarning(lcPlayer).noquote() << "The stream's link failed:" << state->failure->description();
        state->cancel(state);
        return -1;
    }
    *size = state->size >= 0 ? uint64_t(state->size) : std::numeric_limits<uint64_t>::max();
    return 0;
}

ssize_t MediaLinkReader::read(void *data, unsigned char *buffer, size_t length) {
    const std::shared_ptr<State> &state = static_cast<MediaLinkReader *>(data)->m_state;
    std::unique_lock lock(state->mutex);
    for (;;) {
        if (state->interrupted || state->failure)
            return -1;
        if (const qsizetype unread = state->unread(); unread > 0) {
            const qsizetype n = std::min<qsizetype>(unread, qsizetype(std::min<size_t>(length, SSIZE_MAX)));
            std::memcpy(buffer, state->buffer.constData() + state->consumed, size_t(n));
            state->consumed += n;
            state->position += n;
            state->askPull(state);
            return n;
        }
        if (state->size >= 0 && state->position >= state->size)
            return 0;
        if (state->request == 0) {
            state->start(state, state->position);
        } else if (state->complete && state->size < 0) {
            return 0; // the end of a media of unknown size
        } else if (state->broken || state->complete) {
            // Cut short (a server that closed an idle connection during a long pause): once more from here.
            if (state->reconnectsLeft-- <= 0 || state->size < 0)
                return -1;
            state->start(state, state->position);
        }
        state->changed.wait(lock);
    }
}

int MediaLinkReader::seek(void *data, uint64_t offset) {
    const std::shared_ptr<State> &state = static_cast<MediaLinkReader *>(data)->m_state;
    std::lock_guard lock(state->mutex);
    if (offset > uint64_t(std::numeric_limits<qint64>::max()) || (state->size >= 0 && qint64(offset) > state->size))
        return -1;
    const auto target = qint64(offset);
    if (target == state->position)
        return 0;
    // A short way ahead into what has come already: skip it.
    if (target > state->position && target - state->position <= state->unread() && !state->broken) {
        state->consumed += target - state->position;
        state->position = target;
        state->askPull(state);
        return 0;
    }
    state->cancel(state);
    state->position = target; // asked for at the next read
    return 0;
}

void MediaLinkReader::close(void *data) {
    const std::shared_ptr<State> &state = static_cast<MediaLinkReader *>(data)->m_state;
    std::lock_guard lock(state->mutex);
    state->cancel(state);
    state->position = 0;
}

} // namespace tavio
