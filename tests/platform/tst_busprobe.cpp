// A bus is probed before any D-Bus library is let near it: a bus daemon answers, over a unix socket
// or over tcp; a stopped one, a socket that takes connections and never answers, and peers that answer
// as no bus does (an endless line, nonsense, a rejected login or one let in and then nothing) are
// unusable, and the probe ends at its bound or sooner; nothing listening, a peer that closes at once
// and one that takes none of libdbus's logins are refused; of several addresses the first that takes
// the connection decides, as in libdbus; kinds of address not probed say so.
#include "platform/SessionBus.h"
#include "tests/tools/Buses.h"
#include "tests/tools/Patience.h"

#include <QElapsedTimer>
#include <QTest>

#include <future>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using platform::BusAnswer;
using tavio::test::HostileBus;
using tavio::test::kPatienceMs;

Q_DECLARE_METATYPE(platform::BusAnswer)

namespace {

// How long a bus that does not answer is given in these rows; a bus daemon answers well within the
// patience.
constexpr std::chrono::milliseconds kSilentBound{500};

// A socket file that takes no connection: bound, never listening.
class DeadSocket {
public:
    DeadSocket() : m_fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("dead-bus")));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
            m_address = QStringLiteral("unix:path=") + QString::fromLocal8Bit(path);
    }
    ~DeadSocket() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    QString address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    int m_fd;
    QString m_address;
};

// The probe on a thread of its own, given up on a second after its bound (nullopt), and then left to
// the process's end rather than waited for.
std::optional<BusAnswer> probeWithin(const QString &address, std::chrono::milliseconds bound) {
    auto answer = std::make_shared<std::promise<BusAnswer>>();
    std::future<BusAnswer> answered = answer->get_future();
    std::thread([answer, address, bound] { answer->set_value(platform::probeBus(address, bound)); }).detach();
    if (answered.wait_for(bound + std::chrono::seconds(1)) != std::future_status::ready)
        return std::nullopt;
    return answered.get();
}

const QHash<QString, HostileBus::Script> kScripts{
    {"silent", HostileBus::Script::silent},          {"stream", HostileBus::Script::stream},
    {"nonsense", HostileBus::Script::nonsense},      {"rejected", HostileBus::Script::rejected},
    {"rejects all", HostileBus::Script::rejectsAll}, {"login only", HostileBus::Script::loginOnly},
    {"closes", HostileBus::Script::closes},
};

} // namespace

class TestBusProbe : public QObject {
    Q_OBJECT

private slots:
    // Each row's address is made of parts, joined by ';': "daemon" (a bus daemon), "stopped" (a
    // stopped one), "tcp daemon" (a bus daemon over tcp), a peer of the test's own by its script
    // ("silent", "stream", "nonsense", "rejected", "rejects all", "login only", "closes"; "abstract" is
    // a silent one in the abstract namespace, "tcp silent" a silent one over tcp), "dead" (a socket file
    // nobody listens on), "missing" (no file), "tcp nobody" (a port nobody listens on) and "nonce-tcp".
    // `waits`: the answer takes the whole bound (silence), else it comes sooner.
    void probeTellsWhetherTheBusAnswers_data() {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<BusAnswer>("answer");
        QTest::addColumn<bool>("waits");
        QTest::newRow("a bus daemon") << QStringList{"daemon"} << BusAnswer::answered << false;
        QTest::newRow("a bus daemon over tcp") << QStringList{"tcp daemon"} << BusAnswer::answered << false;
        QTest::newRow("a stopped bus daemon") << QStringList{"stopped"} << BusAnswer::unusable << true;
        QTest::newRow("a socket that never answers") << QStringList{"silent"} << BusAnswer::unusable << true;
        QTest::newRow("an abstract socket that never answers")
            << QStringList{"abstract"} << BusAnswer::unusable << true;
        QTest::newRow("a tcp listener that never answers") << QStringList{"tcp silent"} << BusAnswer::unusable << true;
        QTest::newRow("an endless line") << QStringList{"stream"} << BusAnswer::unusable << false;
        QTest::newRow("a nonsense answer, then nothing") << QStringList{"nonsense"} << BusAnswer::unusable << false;
        QTest::newRow("a rejected login, then nothing") << QStringList{"rejected"} << BusAnswer::unusable << true;
        QTest::newRow("a login let in, then no answer to Hello")
            << QStringList{"login only"} << BusAnswer::unusable << true;
        QTest::newRow("none of libdbus's logins taken") << QStringList{"rejects all"} << BusAnswer::refused << false;
        QTest::newRow("a peer that closes at once") << QStringList{"closes"} << BusAnswer::refused << false;
        QTest::newRow("a socket nobody listens on") << QStringList{"dead"} << BusAnswer::refused << false;
        QTest::newRow("no socket") << QStringList{"missing"} << BusAnswer::refused << false;
        QTest::newRow("a port nobody listens on") << QStringList{"tcp nobody"} << BusAnswer::refused << false;
        QTest::newRow("nothing listens at the first: the second answers")
            << QStringList{"missing", "dead", "tcp nobody", "daemon"} << BusAnswer::answered << false;
        QTest::newRow("the first takes the connection: the second is not tried")
            << QStringList{"silent", "daemon"} << BusAnswer::unusable << true;
        QTest::newRow("an address of another kind") << QStringList{"nonce-tcp"} << BusAnswer::unprobed << false;
    }
    void probeTellsWhetherTheBusAnswers() {
        QFETCH(QStringList, parts);
        QFETCH(BusAnswer, answer);
        QFETCH(bool, waits);
        std::optional<tavio::test::PrivateBus> daemon;
        std::optional<HostileBus> peer;
        DeadSocket dead;
        QStringList addresses;
        for (const QString &part : parts) {
            if (part == "daemon" || part == "stopped" || part == "tcp daemon") {
                daemon.emplace(part == "tcp daemon");
                QVERIFY(!daemon->address().isEmpty());
                if (part == "stopped")
                    QVERIFY(daemon->stop());
                addresses << daemon->address();
            } else if (kScripts.contains(part) || part == "abstract" || part == "tcp silent") {
                const HostileBus::Where where = part == "abstract"     ? HostileBus::Where::abstract
                                                : part == "tcp silent" ? HostileBus::Where::tcp
                                                                       : HostileBus::Where::file;
                peer.emplace(kScripts.value(part, HostileBus::Script::silent), where);
                QVERIFY(!peer->address().isEmpty());
                addresses << peer->address();
            } else if (part == "dead") {
                QVERIFY(!dead.address().isEmpty());
                addresses << dead.address();
            } else if (part == "missing") {
                addresses << QStringLiteral("unix:path=/nonexistent/tavio-bus,guid=0123");
            } else if (part == "tcp nobody") {
                addresses << QStringLiteral("tcp:host=127.0.0.1,port=9");
            } else {
                addresses << QStringLiteral("nonce-tcp:host=127.0.0.1,port=9,noncefile=/nonexistent");
            }
        }
        // Silence takes the whole bound, no more; an answer comes within the patience.
        const auto bound = answer == BusAnswer::unusable ? kSilentBound : std::chrono::milliseconds(kPatienceMs);
        QElapsedTimer probing;
        probing.start();
        const std::optional<BusAnswer> probed = probeWithin(addresses.join(u';'), bound);
        QVERIFY2(
            probed,
            qPrintable(QStringLiteral("the probe went on past its bound of %1 ms and a second").arg(bound.count())));
        QCOMPARE(*probed, answer);
        if (waits)
            QVERIFY2(probing.elapsed() >= bound.count(), "gave up before its bound");
        else if (answer == BusAnswer::unusable)
            QVERIFY2(probing.elapsed() < bound.count(), "waited out its bound for an answer it had");
        if (peer)
            QCOMPARE(peer->connections(), 1);
    }
};

QTEST_GUILESS_MAIN(TestBusProbe)
#include "tst_busprobe.moc"
