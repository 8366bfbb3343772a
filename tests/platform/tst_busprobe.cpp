// A bus is probed before any D-Bus library is let near it: a bus daemon answers; a stopped one, or a
// socket that takes connections and never answers, is silent, and the probe ends at its bound;
// nothing listening is refused; of several addresses the first that takes the connection decides,
// as in libdbus; kinds of address not probed say so.
#include "platform/SessionBus.h"
#include "tests/tools/Buses.h"
#include "tests/tools/Patience.h"

#include <QElapsedTimer>
#include <QTest>

#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using platform::BusAnswer;
using tavio::test::kPatienceMs;

Q_DECLARE_METATYPE(platform::BusAnswer)

namespace {

// How long a silent bus is given in these rows; a bus daemon answers well within the patience.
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

} // namespace

class TestBusProbe : public QObject {
    Q_OBJECT

private slots:
    // Each row's address is made of parts: "daemon", "stopped" (a stopped daemon), "silent" (a socket
    // file that never answers), "abstract" (the same in the abstract namespace), "dead" (a socket
    // file nobody listens on), "missing" (no file) and "tcp", joined by ';'.
    void probeTellsWhetherTheBusAnswers_data() {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<BusAnswer>("answer");
        QTest::newRow("a bus daemon") << QStringList{"daemon"} << BusAnswer::answered;
        QTest::newRow("a stopped bus daemon") << QStringList{"stopped"} << BusAnswer::silent;
        QTest::newRow("a socket that never answers") << QStringList{"silent"} << BusAnswer::silent;
        QTest::newRow("an abstract socket that never answers") << QStringList{"abstract"} << BusAnswer::silent;
        QTest::newRow("a socket nobody listens on") << QStringList{"dead"} << BusAnswer::refused;
        QTest::newRow("no socket") << QStringList{"missing"} << BusAnswer::refused;
        QTest::newRow("nothing listens at the first: the second answers")
            << QStringList{"missing", "dead", "daemon"} << BusAnswer::answered;
        QTest::newRow("the first takes the connection: the second is not tried")
            << QStringList{"silent", "daemon"} << BusAnswer::silent;
        QTest::newRow("an address of another kind") << QStringList{"tcp"} << BusAnswer::unprobed;
    }
    void probeTellsWhetherTheBusAnswers() {
        QFETCH(QStringList, parts);
        QFETCH(BusAnswer, answer);
        std::optional<tavio::test::PrivateBus> daemon;
        std::optional<tavio::test::SilentBus> silent;
        DeadSocket dead;
        QStringList addresses;
        for (const QString &part : parts) {
            if (part == "daemon" || part == "stopped") {
                daemon.emplace();
                QVERIFY(!daemon->address().isEmpty());
                if (part == "stopped")
                    QVERIFY(daemon->stop());
                addresses << daemon->address();
            } else if (part == "silent" || part == "abstract") {
                silent.emplace(part == "abstract");
                QVERIFY(!silent->address().isEmpty());
                addresses << silent->address();
            } else if (part == "dead") {
                QVERIFY(!dead.address().isEmpty());
                addresses << dead.address();
            } else if (part == "missing") {
                addresses << QStringLiteral("unix:path=/nonexistent/tavio-bus,guid=0123");
            } else {
                addresses << QStringLiteral("tcp:host=127.0.0.1,port=9");
            }
        }
        // Silence takes the whole bound, no more; an answer comes within the patience.
        const auto bound = answer == BusAnswer::silent ? kSilentBound : std::chrono::milliseconds(kPatienceMs);
        QElapsedTimer probing;
        probing.start();
        QCOMPARE(platform::probeBus(addresses.join(u';'), bound), answer);
        if (answer == BusAnswer::silent) {
            QVERIFY2(probing.elapsed() >= kSilentBound.count(), "gave up before its bound");
            QVERIFY2(probing.elapsed() < kSilentBound.count() + 5000, "went on long past its bound of 500 ms");
        }
        if (silent)
            QCOMPARE(silent->connections(), 1);
    }
};

QTEST_GUILESS_MAIN(TestBusProbe)
#include "tst_busprobe.moc"
