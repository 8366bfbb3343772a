#include "platform/SessionBus.h"

#include "platform/Logging.h"
#include "platform/Scheduler.h"

#include <QByteArray>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// What the environment names once the session's bus is left out: no D-Bus library knows this kind of
// address, so each refuses it at once, and none looks for a bus elsewhere or starts one.
constexpr char kLeftOut[] = "disabled:";

// How a step of the conversation with a bus ended.
enum class Step { done, closed, late };

class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Until `fd` is ready for `events`; false when the deadline came first.
bool ready(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd watched{fd, events, 0};
        const int n = ::poll(&watched, 1, int(left));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

Step sendAll(int fd, QByteArrayView data, Clock::time_point deadline) {
    while (!data.isEmpty()) {
        const ssize_t n = ::send(fd, data.data(), size_t(data.size()), MSG_NOSIGNAL);
        if (n > 0) {
            data = data.sliced(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!ready(fd, POLLOUT, deadline))
                return Step::late;
        } else if (n == 0 || errno != EINTR) {
            return Step::closed;
        }
    }
    return Step::done;
}

// Reads into `into` until it holds `enough`.
Step receive(int fd, QByteArray &into, const std::function<bool(const QByteArray &)> &enough,
             Clock::time_point deadline) {
    char buffer[512];
    while (!enough(into)) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            into.append(buffer, n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!ready(fd, POLLIN, deadline))
                return Step::late;
        } else if (n == 0 || errno != EINTR) {
            return Step::closed;
        }
    }
    return Step::done;
}

// The bus's Hello, the first call on every connection to a bus, as a little-endian message.
QByteArray helloMessage() {
    QByteArray fields;
    const auto field = [&fields](char code, char type, QByteArrayView value) {
        while (fields.size() % 8)
            fields.append('\0');
        fields.append(code).append('\1').append(type).append('\0');
        const quint32 length = qToLittleEndian(quint32(value.size()));
        fields.append(reinterpret_cast<const char *>(&length), sizeof length);
        fields.append(value.data(), value.size()).append('\0');
    };
    field(1, 'o', "/org/freedesktop/DBus"); // path
    field(2, 's', "org.freedesktop.DBus");  // interface
    field(3, 's', "Hello");                 // member
    field(6, 's', "org.freedesktop.DBus");  // destination
    // Little-endian, a method call, no flags, protocol 1; no body, serial 1, then the fields.
    QByteArray message("l\1\0\1", 4);
    const quint32 header[] = {0, qToLittleEndian(quint32(1)), qToLittleEndian(quint32(fields.size()))};
    message.append(reinterpret_cast<const char *>(header), sizeof header);
    message.append(fields);
    while (message.size() % 8)
        message.append('\0');
    return message;
}

// The conversation every client has first with a bus: the EXTERNAL authentication (as this user),
// then Hello. Any answer to the authentication shows the bus answers: one that wants another
// mechanism is left to the libraries, which offer theirs.
BusAnswer greet(int fd, Clock::time_point deadline) {
    const QByteArray auth =
        QByteArray("\0AUTH EXTERNAL ", 15) + QByteArray::number(::getuid()).toHex() + QByteArray("\r\n");
    QByteArray reply;
    Step step = sendAll(fd, auth, deadline);
    if (step == Step::done)
        step = receive(
            fd, reply, [](const QByteArray &got) { return got.contains("\r\n"); }, deadline);
    if (step == Step::done && reply.startsWith("OK ")) {
        static const QByteArray hello = QByteArray("BEGIN\r\n") + helloMessage();
        reply.clear();
        step = sendAll(fd, hello, deadline);
        // Any message back, its fixed header at least: the Hello's reply comes first.
        if (step == Step::done)
            step = receive(
                fd, reply, [](const QByteArray &got) { return got.size() >= 16; }, deadline);
    }
    switch (step) {
    case Step::done:
        return BusAnswer::answered;
    case Step::closed:
        return BusAnswer::refused;
    case Step::late:
        break;
    }
    return BusAnswer::silent;
}

// One unix: address ("path=...", "abstract=..." among its keys, each value %-escaped); nullopt when
// nothing takes the connection, and the next address of the list is tried.
std::optional<BusAnswer> probeUnix(QStringView keys, Clock::time_point deadline) {
    QHash<QString, QByteArray> values;
    for (QStringView pair : keys.split(u',')) {
        const qsizetype equals = pair.indexOf(u'=');
        if (equals > 0)
            values.insert(pair.left(equals).toString(),
                          QByteArray::fromPercentEncoding(pair.sliced(equals + 1).toUtf8()));
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QByteArray name = values.value(QStringLiteral("path"));
    if (name.isEmpty()) {
        if (!values.contains(QStringLiteral("abstract")))
            return std::nullopt; // a listening address (dir=, tmpdir=): nothing to connect to
        name = '\0' + values.value(QStringLiteral("abstract"));
    }
    if (size_t(name.size()) >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const auto length =
        socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size()) + (name.startsWith('\0') ? 0 : 1));

    const Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0)
        return std::nullopt;
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr *>(&address), length) != 0) {
        // Its queue of connections is full: nobody takes them.
        if (errno == EAGAIN)
            return BusAnswer::silent;
        return std::nullopt;
    }
    return greet(socket.fd(), deadline);
}

// Only the address the caller found answering goes to QtDBus, on this worker.
std::optional<QDBusConnection> connectIfAnswering(const QString &address, bool named) {
    if (address.isEmpty())
        return std::nullopt;
    const BusAnswer answer = probeBus(address);
    if (answer == BusAnswer::silent)
        qCWarning(lcPlatform).noquote() << "The desktop's bus at" << address << "did not answer within"
                                        << kBusAnswerWait.count() << "ms";
    if (answer == BusAnswer::silent || answer == BusAnswer::refused)
        return std::nullopt;
    if (!named) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.isConnected() ? std::optional(bus) : std::nullopt;
    }
    // One connection per address, kept while it answers.
    const QString name = QStringLiteral("tavio-desktop-bus ") + address;
    QDBusConnection bus = QDBusConnection::connectToBus(address, name);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return std::nullopt;
    }
    return bus;
}

} // namespace

QString sessionBusAddress() {
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address == QLatin1String(kLeftOut))
        return {};
    if (!address.isEmpty())
        return address;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString socket = runtime + QStringLiteral("/bus");
    if (runtime.isEmpty() || !QFileInfo::exists(socket))
        return {};
    // An address escapes every byte but a few.
    return QStringLiteral("unix:path=") + QString::fromLatin1(socket.toUtf8().toPercentEncoding("/\\*", "~"));
}

BusAnswer probeBus(const QString &address, std::chrono::milliseconds bound) {
    const Clock::time_point deadline = Clock::now() + bound;
    for (QStringView entry : QStringView(address).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = entry.indexOf(u':');
        if (colon < 0)
            continue;
        if (entry.left(colon) != u"unix")
            return BusAnswer::unprobed;
        if (const std::optional<BusAnswer> answer = probeUnix(entry.sliced(colon + 1), deadline))
            return *answer;
    }
    return BusAnswer::refused;
}

QString leaveOutSilentSessionBus() {
    const QString address = sessionBusAddress();
    if (address.isEmpty() || probeBus(address) != BusAnswer::silent)
        return {};
    qputenv("DBUS_SESSION_BUS_ADDRESS", kLeftOut);
    return address;
}

void desktopBus(std::function<void(std::optional<QDBusConnection>)> done) {
    const QString named = qEnvironmentVariable(kDesktopBusVariable);
    const QString address = named.isEmpty() ? sessionBusAddress() : named;
    globalScheduler().schedule([named, address, done = std::move(done)]() mutable {
        std::optional<QDBusConnection> bus = connectIfAnswering(address, !named.isEmpty());
        mainScheduler().schedule([bus = std::move(bus), done = std::move(done)] { done(bus); });
    });
}

} // namespace platform
