#include "platform/BusProbe.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QtEndian>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// The longest line a bus sends while it logs a client in (its list of mechanisms, a challenge) is well
// under this; a longer one is no bus's answer.
constexpr qsizetype kLongestLine = 512;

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

// How a step of the conversation with a bus ended.
enum class Step { done, closed, late, nonsense };

// One conversation with a bus, each of its steps within one deadline, however fast the bus sends.
class Conversation {
public:
    Conversation(int fd, Clock::time_point deadline) : m_fd(fd), m_deadline(deadline) {}

    Step send(QByteArrayView data) {
        while (!data.isEmpty()) {
            if (Clock::now() >= m_deadline)
                return Step::late;
            const ssize_t n = ::send(m_fd, data.data(), size_t(data.size()), MSG_NOSIGNAL);
            if (n > 0) {
                data = data.sliced(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!ready(m_fd, POLLOUT, m_deadline))
                    return Step::late;
            } else if (n == 0 || errno != EINTR) {
                return Step::closed;
            }
        }
        return Step::done;
    }

    // The next line of the login, without its "\r\n".
    Step line(QByteArray &out) {
        for (;;) {
            const qsizetype end = m_received.indexOf("\r\n");
            if (end > kLongestLine || (end < 0 && m_received.size() > kLongestLine))
                return Step::nonsense;
            if (end >= 0) {
                out = m_received.left(end);
                m_received.remove(0, end + 2);
                return Step::done;
            }
            if (const Step step = receive(); step != Step::done)
                return step;
        }
    }

    // The next `size` bytes.
    Step bytes(qsizetype size, QByteArray &out) {
        while (m_received.size() < size) {
            if (const Step step = receive(); step != Step::done)
                return step;
        }
        out = m_received.left(size);
        m_received.remove(0, size);
        return Step::done;
    }

private:
    // What the bus sent next, waited for until the deadline.
    Step receive() {
        std::array<char, kLongestLine> chunk;
        for (;;) {
            if (Clock::now() >= m_deadline)
                return Step::late;
            const ssize_t n = ::recv(m_fd, chunk.data(), chunk.size(), 0);
            if (n > 0) {
                m_received.append(chunk.data(), n);
                return Step::done;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!ready(m_fd, POLLIN, m_deadline))
                    return Step::late;
            } else if (n == 0 || errno != EINTR) {
                return Step::closed;
            }
        }
    }

    int m_fd;
    Clock::time_point m_deadline;
    QByteArray m_received;
};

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

// After the login, Hello: answered once a reply (or an error) comes back, as a bus sends it first.
BusAnswer sayHello(Conversation &bus) {
    static const QByteArray hello = QByteArray("BEGIN\r\n") + helloMessage();
    QByteArray header; // a message's fixed part: byte order, type, flags, protocol version, ...
    Step step = bus.send(hello);
    if (step == Step::done)
        step = bus.bytes(16, header);
    if (step == Step::closed)
        return BusAnswer::refused;
    const bool reply = step == Step::done && (header[0] == 'l' || header[0] == 'B') &&
                       (header[1] == '\2' || header[1] == '\3') && header[3] == '\1';
    return reply ? BusAnswer::answered : BusAnswer::unusable;
}

// The mechanisms libdbus logs in with, in the order it offers them; the probe goes the same way, so a
// bus that lets libdbus in lets the probe in. Over tcp a bus daemon rejects EXTERNAL (it cannot see who
// connects) and takes DBUS_COOKIE_SHA1.
enum class Mechanism { external, cookie, anonymous };

QByteArray mechanismName(Mechanism mechanism) {
    switch (mechanism) {
    case Mechanism::external:
        return "EXTERNAL";
    case Mechanism::cookie:
        return "DBUS_COOKIE_SHA1";
    case Mechanism::anonymous:
        return "ANONYMOUS";
    }
    return {};
}

// What a mechanism says of us first, hex-encoded: our user id, or for ANONYMOUS a name of ours.
QByteArray initialResponse(Mechanism mechanism) {
    return (mechanism == Mechanism::anonymous ? QByteArray("tavio") : QByteArray::number(::getuid())).toHex();
}

// DBUS_COOKIE_SHA1's answer to the bus's challenge ("<keyring> <cookie id> <challenge>", hex-encoded):
// a challenge of ours and the hash of both challenges with the cookie of that id in the user's keyring
// folder, hex-encoded; nullopt when there is no such cookie.
std::optional<QByteArray> cookieAnswer(const QByteArray &data) {
    const QList<QByteArray> parts = QByteArray::fromHex(data).split(' ');
    if (parts.size() != 3 || parts[0].isEmpty() || parts[0].startsWith('.') || parts[0].contains('/') ||
        parts[0].contains('\\'))
        return std::nullopt;
    QFile keyring(QDir::homePath() + QStringLiteral("/.dbus-keyrings/") + QString::fromUtf8(parts[0]));
    if (!keyring.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray cookie;
    for (const QByteArray &line : keyring.read(64 * 1024).split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() == 3 && fields[0] == parts[1])
            cookie = fields[2];
    }
    if (cookie.isEmpty())
        return std::nullopt;
    std::array<quint32, 8> random;
    QRandomGenerator::system()->fillRange(random.data(), qsizetype(random.size()));
    const QByteArray ours = QByteArray(reinterpret_cast<const char *>(random.data()), sizeof random).toHex();
    const QByteArray hash =
        QCryptographicHash::hash(parts[2] + ':' + ours + ':' + cookie, QCryptographicHash::Sha1).toHex();
    return (ours + ' ' + hash).toHex();
}

// The login, as libdbus goes through it, then Hello. A rejected mechanism makes way for the next one
// the bus lists; an error is cancelled, which a bus answers with its list.
BusAnswer greet(Conversation &bus) {
    std::vector<Mechanism> untried{Mechanism::external, Mechanism::cookie, Mechanism::anonymous};
    Mechanism mechanism = Mechanism::external;
    // The next of ours among those the bus lists (it may list none); false when none is left.
    const auto next = [&](const QList<QByteArray> &listed) {
        for (auto it = untried.begin(); it != untried.end(); ++it) {
            if (listed.isEmpty() || listed.contains(mechanismName(*it))) {
                mechanism = *it;
                untried.erase(it);
                return true;
            }
        }
        return false;
    };
    const auto authenticate = [&] {
        return "AUTH " + mechanismName(mechanism) + ' ' + initialResponse(mechanism) + "\r\n";
    };
    next({});
    Step step = bus.send(QByteArray(1, '\0') + authenticate());
    QByteArray line;
    while (step == Step::done && (step = bus.line(line)) == Step::done) {
        const QList<QByteArray> words = line.split(' ');
        const QByteArray &command = words.first();
        if (command == "OK")
            return sayHello(bus);
        if (command == "REJECTED") {
            if (!next(words.mid(1)))
                return BusAnswer::refused; // it takes none of the mechanisms libdbus offers
            step = bus.send(authenticate());
        } else if (command == "DATA") {
            const std::optional<QByteArray> answer =
                mechanism == Mechanism::cookie ? cookieAnswer(words.value(1)) : initialResponse(mechanism);
            step = bus.send(answer ? "DATA " + *answer + "\r\n" : QByteArray("CANCEL\r\n"));
        } else if (command == "ERROR") {
            step = bus.send("CANCEL\r\n");
        } else {
            step = Step::nonsense;
        }
    }
    return step == Step::closed ? BusAnswer::refused : BusAnswer::unusable;
}

// A connection to `address` and the conversation on it; nullopt when nothing takes the connection
// (the next address is tried).
std::optional<BusAnswer> probeSocket(const sockaddr *address, socklen_t length, Clock::time_point deadline) {
    const Socket socket(::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0)
        return std::nullopt;
    if (::connect(socket.fd(), address, length) != 0) {
        // A unix socket's queue of connections is full: nobody takes them.
        if (errno == EAGAIN)
            return BusAnswer::unusable;
        if (errno != EINPROGRESS)
            return std::nullopt;
        if (!ready(socket.fd(), POLLOUT, deadline))
            return BusAnswer::unusable;
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return std::nullopt;
    }
    Conversation bus(socket.fd(), deadline);
    return greet(bus);
}

// An address's keys ("path=/run/user/1000/bus,guid=..."), each value %-unescaped.
QHash<QString, QByteArray> addressKeys(QStringView keys) {
    QHash<QString, QByteArray> values;
    for (QStringView pair : keys.split(u',')) {
        const qsizetype equals = pair.indexOf(u'=');
        if (equals > 0)
            values.insert(pair.left(equals).toString(),
                          QByteArray::fromPercentEncoding(pair.sliced(equals + 1).toUtf8()));
    }
    return values;
}

// One unix: address ("path=..." or "abstract=..."); nullopt when nothing takes the connection.
std::optional<BusAnswer> probeUnix(const QHash<QString, QByteArray> &keys, Clock::time_point deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QByteArray name = keys.value(QStringLiteral("path"));
    if (name.isEmpty()) {
        if (!keys.contains(QStringLiteral("abstract")))
            return std::nullopt; // a listening address (dir=, tmpdir=): nothing to connect to
        name = '\0' + keys.value(QStringLiteral("abstract"));
    }
    if (size_t(name.size()) >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const auto length =
        socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size()) + (name.startsWith('\0') ? 0 : 1));
    return probeSocket(reinterpret_cast<const sockaddr *>(&address), length, deadline);
}

struct AddressesDeleter {
    void operator()(addrinfo *addresses) const { ::freeaddrinfo(addresses); }
};
using Addresses = std::unique_ptr<addrinfo, AddressesDeleter>;

// A look-up of a host's name that may outlive its caller: the resolver's own thread (getaddrinfo_a)
// writes into it until it ends, which the caller does not wait for once its deadline has come.
struct Lookup {
    QByteArray host;
    QByteArray port;
    addrinfo hints{};
    gaicb request{};
};

// The addresses of `host`: a numeric one at once, a name from the resolver within the deadline;
// nullopt when the deadline came first.
std::optional<Addresses> resolve(const QByteArray &host, const QByteArray &port, int family,
                                 Clock::time_point deadline) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_ADDRCONFIG;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.constData(), port.constData(), &hints, &found) == 0)
        return Addresses(found);

    auto lookup = std::make_unique<Lookup>();
    lookup->host = host;
    lookup->port = port;
    lookup->hints = hints;
    lookup->hints.ai_flags = AI_ADDRCONFIG;
    lookup->request.ar_name = lookup->host.constData();
    lookup->request.ar_service = lookup->port.constData();
    lookup->request.ar_request = &lookup->hints;
    gaicb *requests[] = {&lookup->request};
    if (::getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr) != 0)
        return Addresses();
    for (;;) {
        const int status = ::gai_error(&lookup->request);
        if (status != EAI_INPROGRESS)
            return Addresses(status == 0 ? lookup->request.ar_result : nullptr);
        const auto left = std::chrono::ceil<std::chrono::nanoseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        const timespec wait{time_t(left / 1000000000), long(left % 1000000000)};
        ::gai_suspend(requests, 1, &wait);
    }
    switch (::gai_cancel(&lookup->request)) {
    case EAI_CANCELED:
        break;
    case EAI_ALLDONE:
        if (::gai_error(&lookup->request) == 0)
            ::freeaddrinfo(lookup->request.ar_result);
        break;
    default:
        lookup.release(); // still being written into: left to the resolver
    }
    return std::nullopt;
}

// One tcp: address ("host=...,port=...", "family=ipv4" or "ipv6"); nullopt when nothing takes the
// connection at any of the host's addresses.
std::optional<BusAnswer> probeTcp(const QHash<QString, QByteArray> &keys, Clock::time_point deadline) {
    const QByteArray host = keys.value(QStringLiteral("host"), QByteArrayLiteral("localhost"));
    const QByteArray port = keys.value(QStringLiteral("port"));
    const QByteArray family = keys.value(QStringLiteral("family"));
    if (port.isEmpty())
        return std::nullopt;
    const std::optional<Addresses> addresses = resolve(host, port,
                                                       family == "ipv4"   ? AF_INET
                                                       : family == "ipv6" ? AF_INET6
                                                                          : AF_UNSPEC,
                                                       deadline);
    if (!addresses)
        return BusAnswer::unusable;
    for (const addrinfo *address = addresses->get(); address; address = address->ai_next) {
        if (const std::optional<BusAnswer> answer = probeSocket(address->ai_addr, address->ai_addrlen, deadline))
            return answer;
    }
    return std::nullopt;
}

} // namespace

BusAnswer probeBus(const QString &address, std::chrono::milliseconds bound) {
    const Clock::time_point deadline = Clock::now() + bound;
    for (QStringView entry : QStringView(address).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = entry.indexOf(u':');
        if (colon < 0)
            continue;
        const QStringView kind = entry.left(colon);
        const QHash<QString, QByteArray> keys = addressKeys(entry.sliced(colon + 1));
        std::optional<BusAnswer> answer;
        if (kind == u"unix")
            answer = probeUnix(keys, deadline);
        else if (kind == u"tcp")
            answer = probeTcp(keys, deadline);
        else
            return BusAnswer::unprobed;
        if (answer)
            return *answer;
    }
    return BusAnswer::refused;
}

} // namespace platform
