// The running instance's beacon on real local sockets: an ask from a start on the same watch history
// is heard, whichever path led to it; one on another history reaches nobody; anything but the one
// fixed message is dropped and leaves the beacon listening; a socket left by an ended holder is
// replaced.
#include "Tavio_tvOS/core/InstanceBeacon.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tavio;
using namespace Qt::StringLiterals;

class TestInstanceBeacon : public QObject {
    Q_OBJECT

    QTemporaryDir m_runtime; // made for this user alone, as a session's runtime folder is
    QTemporaryDir m_data;

    QString lockIn(const QString &folder) const {
        const QString path = m_data.filePath(folder);
        QDir().mkpath(path);
        return path + u"/Watched.sqlite.lock"_s;
    }

    // Waits until the beacon has handled every connection made to it so far (`accepted` of them).
    static bool settled(InstanceBeacon &beacon, QSignalSpy &accepted, int count) {
        return QTest::qWaitFor(
            [&] { return accepted.count() >= count && beacon.findChildren<QLocalSocket *>().isEmpty(); }, 30000);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_runtime.isValid());
        QVERIFY(m_data.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    void anAskReachesTheInstanceOnTheSameHistoryOnly() {
        InstanceBeacon running(lockIn(u"one"_s));
        QVERIFY(running.listen());
        QVERIFY(running.socketPath().startsWith(m_runtime.path() + u'/'));
        QSignalSpy asked(&running, &InstanceBeacon::comeForwardAsked);

        QVERIFY(InstanceBeacon(lockIn(u"one"_s)).askToComeForward());
        QVERIFY(asked.wait(30000));
        QCOMPARE(asked.count(), 1);

        // The same folder reached through a link is the same history.
        QVERIFY(QFile::link(m_data.filePath(u"one"_s), m_data.filePath(u"linked"_s)));
        const InstanceBeacon throughLink(m_data.filePath(u"linked/Watched.sqlite.lock"_s));
        QCOMPARE(throughLink.socketPath(), running.socketPath());
        QVERIFY(throughLink.askToComeForward());
        QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 2, 30000);

        // Another history's start finds nobody to ask.
        const InstanceBeacon other(lockIn(u"two"_s));
        QVERIFY(other.socketPath() != running.socketPath());
        QVERIFY(!other.askToComeForward(2000));
        QCOMPARE(asked.count(), 2);
    }

    void anythingButTheAskIsDropped_data() {
        QTest::addColumn<QByteArray>("sent");
        const QByteArray ask = InstanceBeacon::message();
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("another text") << "GET / HTTP/1.1\r\nHost: x\r\n\r\n"_ba;
        QTest::newRow("the ask cut short") << ask.left(ask.size() - 1);
        QTest::newRow("the ask in capitals") << ask.toUpper();
        QTest::newRow("a megabyte of noise") << QByteArray(1 << 20, '\xA5');
    }
    void anythingButTheAskIsDropped() {
        QFETCH(QByteArray, sent);
        InstanceBeacon running(lockIn(u"dropped"_s));
        QVERIFY(running.listen());
        auto *server = running.findChild<QLocalServer *>();
        QVERIFY(server);
        QSignalSpy accepted(server, &QLocalServer::newConnection);
        QSignalSpy asked(&running, &InstanceBeacon::comeForwardAsked);

        QLocalSocket sender;
        sender.connectToServer(running.socketPath());
        QVERIFY(sender.waitForConnected(30000));
        sender.write(sent);
        sender.flush();
        // The beacon reads no more than the ask's length and then closes; a short text ends with the
        // sender closing.
        QTRY_VERIFY_WITH_TIMEOUT(sender.bytesToWrite() == 0 || sender.state() == QLocalSocket::UnconnectedState, 30000);
        sender.disconnectFromServer();
        QVERIFY(settled(running, accepted, 1));
        QCOMPARE(asked.count(), 0);

        // Still listening: a real ask after it is heard.
        QVERIFY(InstanceBeacon(lockIn(u"dropped"_s)).askToComeForward());
        QVERIFY(asked.wait(30000));
    }

    // A holder that was killed left its socket behind; the next holder of the lock replaces it.
    void aSocketLeftBehindIsReplaced_data() {
        QTest::addColumn<bool>("bound"); // a bound socket no one listens on, or a plain file
        QTest::newRow("a socket") << true;
        QTest::newRow("a file") << false;
    }
    void aSocketLeftBehindIsReplaced() {
        QFETCH(bool, bound);
        const QString lock = lockIn(u"left"_s);
        const QString path = InstanceBeacon(lock).socketPath();
        QFile::remove(path);
        if (bound) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(fd >= 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(path);
            QVERIFY(size_t(name.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
            ::close(fd); // its file stays
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFile::exists(path));

        InstanceBeacon running(lock);
        QVERIFY(running.listen());
        QSignalSpy asked(&running, &InstanceBeacon::comeForwardAsked);
        QVERIFY(InstanceBeacon(lock).askToComeForward());
        QVERIFY(asked.wait(30000));
    }
};

QTEST_GUILESS_MAIN(TestInstanceBeacon)
#include "tst_instancebeacon.moc"
