// The running instance's beacon on real local sockets: an ask from a start on the same watch history
// is heard and answered, whichever path led to it; one on another history reaches nobody; an ask
// nobody answers is known as not taken; anything but the one fixed message is dropped and leaves the
// beacon listening; an ask that comes while the beacon is busy waits its turn; a client that
// reconnects without pause is held back; a socket left by an ended holder is replaced, anything else
// at its path is named and kept.
#include "Tavio_tvOS/core/InstanceBeacon.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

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

    // The running instance's beacon, listening, with spies on the connections Qt accepted for it and
    // on the asks it heard.
    struct Running {
        explicit Running(const QString &lock)
            : beacon(lock), listening(beacon.listen()),
              accepted(beacon.findChild<QLocalServer *>(), &QLocalServer::newConnection),
              asked(&beacon, &InstanceBeacon::comeForwardAsked) {}
        // Waits until the beacon has handled every connection made to it so far (`count` of them).
        bool settled(int count) {
            return QTest::qWaitFor(
                [&] { return accepted.count() >= count && beacon.findChildren<QLocalSocket *>().isEmpty(); }, 30000);
        }
        InstanceBeacon beacon;
        const bool listening;
        QSignalSpy accepted;
        QSignalSpy asked;
    };

    // A refused start's ask, sent from another thread as it comes from another process, so that this
    // thread's loop lets the beacon answer meanwhile.
    static QFuture<bool> askFrom(const QString &lock, int timeoutMs = 30000) {
        return QtConcurrent::run([lock, timeoutMs] { return InstanceBeacon(lock).askToComeForward(timeoutMs); });
    }
    // Runs this thread's loop, as the app does, until `work` has ended.
    template <typename T> static bool ended(const QFuture<T> &work) {
        QFutureWatcher<T> watcher;
        QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
        watcher.setFuture(work);
        return work.isFinished() || finished.wait(90000);
    }
    // Whether the ask was answered, once it has ended.
    static bool answered(const QFuture<bool> &ask) { return ended(ask) && ask.result(); }

    static sockaddr_un addressOf(const QString &path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), std::min(size_t(name.size()), sizeof address.sun_path - 1));
        return address;
    }

    // A client that reconnects without pause for a second (or a million times): each connection is
    // closed as soon as it is made.
    struct Flood {
        int connected = 0;
        qint64 ms = 0;
    };
    static Flood flood(const QString &path, std::atomic<int> &connected) {
        const sockaddr_un address = addressOf(path);
        QElapsedTimer clock;
        clock.start();
        for (int attempt = 0; attempt < 1000000 && clock.elapsed() < 1000; ++attempt) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
                ++connected;
            ::close(fd);
        }
        return {connected.load(), clock.elapsed()};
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

        QVERIFY(answered(askFrom(lockIn(u"one"_s))));
        QCOMPARE(asked.count(), 1);

        // The same folder reached through a link is the same history.
        QVERIFY(QFile::link(m_data.filePath(u"one"_s), m_data.filePath(u"linked"_s)));
        const QString throughLink = m_data.filePath(u"linked/Watched.sqlite.lock"_s);
        QCOMPARE(InstanceBeacon(throughLink).socketPath(), running.socketPath());
        QVERIFY(answered(askFrom(throughLink)));
        QCOMPARE(asked.count(), 2);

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
        Running running(lockIn(u"dropped"_s));
        QVERIFY(running.listening);

        QLocalSocket sender;
        sender.connectToServer(running.beacon.socketPath());
        QVERIFY(sender.waitForConnected(30000));
        sender.write(sent);
        sender.flush();
        // The beacon reads no more than the ask's length and then closes; a short text ends with the
        // sender closing.
        QTRY_VERIFY_WITH_TIMEOUT(sender.bytesToWrite() == 0 || sender.state() == QLocalSocket::UnconnectedState, 30000);
        sender.disconnectFromServer();
        QVERIFY(running.settled(1));
        QCOMPARE(running.asked.count(), 0);

        // Still listening: a real ask after it is heard.
        QVERIFY(answered(askFrom(lockIn(u"dropped"_s))));
        QCOMPARE(running.asked.count(), 1);
    }

    // Only an answer tells the refused start that its ask was taken: delivered is not enough.
    void anAskNobodyAnswersIsNotTaken_data() {
        QTest::addColumn<bool>("closes"); // the listener closes once it read the ask, or holds on
        QTest::newRow("read and closed") << true;
        QTest::newRow("read and held") << false;
    }
    void anAskNobodyAnswersIsNotTaken() {
        QFETCH(bool, closes);
        const QString lock = lockIn(u"unanswered"_s);
        const QString path = InstanceBeacon(lock).socketPath();
        QLocalServer::removeServer(path);
        QLocalServer listener;
        QVERIFY(listener.listen(path));
        int read = 0;
        connect(&listener, &QLocalServer::newConnection, &listener, [&] {
            while (QLocalSocket *socket = listener.nextPendingConnection()) {
                connect(socket, &QLocalSocket::readyRead, socket, [&, socket] {
                    if (socket->bytesAvailable() < InstanceBeacon::message().size())
                        return;
                    read += socket->readAll() == InstanceBeacon::message();
                    if (closes)
                        socket->disconnectFromServer();
                });
            }
        });

        QVERIFY(!answered(askFrom(lock, 1000)));
        QTRY_COMPARE_WITH_TIMEOUT(read, 1, 30000);
    }

    // Four silent connections fill the beacon's slots; an ask that comes meanwhile waits for one to
    // free and is then taken and answered.
    void anAskWaitsForABusySlot() {
        const QString lock = lockIn(u"busy"_s);
        Running running(lock);
        QVERIFY(running.listening);

        std::vector<std::unique_ptr<QLocalSocket>> silent;
        for (int i = 0; i < 4; ++i) {
            silent.push_back(std::make_unique<QLocalSocket>());
            silent.back()->connectToServer(running.beacon.socketPath());
            QVERIFY(silent.back()->waitForConnected(30000));
        }
        QTRY_COMPARE_WITH_TIMEOUT(running.accepted.count(), 4, 30000);

        const QFuture<bool> ask = askFrom(lock);
        // Accepted by the system and by Qt, but not taken while the slots are held.
        QTRY_COMPARE_WITH_TIMEOUT(running.accepted.count(), 5, 30000);
        silent.clear();
        QVERIFY(answered(ask));
        QCOMPARE(running.asked.count(), 1);
    }

    // A client that reconnects without pause is taken a few connections a second while the system's
    // listen queue holds the rest back; an ask sent meanwhile is still taken and answered, and
    // nothing stays behind.
    void aReconnectingClientIsHeldBack() {
        const QString lock = lockIn(u"flood"_s);
        Running running(lock);
        QVERIFY(running.listening);

        std::atomic<int> connected = 0;
        const QFuture<Flood> flooding = QtConcurrent::run(flood, running.beacon.socketPath(), std::ref(connected));
        QVERIFY(QTest::qWaitFor([&] { return connected > 0; }, 30000));
        const QFuture<bool> ask = askFrom(lock);
        QVERIFY(ended(flooding));
        const Flood flooded = flooding.result();
        const int duringFlood = int(running.accepted.count());
        QVERIFY(answered(ask));
        QCOMPARE(running.asked.count(), 1);

        // A few dozen of its connections a second at most were taken; the rest waited in the queues
        // or were refused there.
        const qint64 seconds = flooded.ms / 1000 + 1;
        QVERIFY2(duringFlood <= 50 * seconds,
                 qPrintable(
                     u"%1 of %2 connections taken in %3 ms"_s.arg(duringFlood).arg(flooded.connected).arg(flooded.ms)));
        QVERIFY(running.settled(int(running.accepted.count())));
    }

    // A holder that was killed left its socket behind; the next holder of the lock replaces it.
    void aSocketLeftBehindIsReplaced() {
        const QString lock = lockIn(u"left"_s);
        const QString path = InstanceBeacon(lock).socketPath();
        QFile::remove(path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        const sockaddr_un address = addressOf(path);
        QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        ::close(fd); // its file stays
        QVERIFY(QFile::exists(path));

        InstanceBeacon running(lock);
        QVERIFY(running.listen());
        QSignalSpy asked(&running, &InstanceBeacon::comeForwardAsked);
        QVERIFY(answered(askFrom(lock)));
        QCOMPARE(asked.count(), 1);
    }

    // Anything else at the socket's path is not the beacon's to remove: it says what stands there.
    void somethingElseAtThePathIsNamedAndKept_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder") << u"a folder"_s;
        QTest::newRow("a file") << u"a file"_s;
        QTest::newRow("a link") << u"a symbolic link"_s;
    }
    void somethingElseAtThePathIsNamedAndKept() {
        QFETCH(QString, kind);
        const QString lock = lockIn(u"taken by "_s + QLatin1String(QTest::currentDataTag()));
        const QString path = InstanceBeacon(lock).socketPath();
        if (kind == u"a folder"_s)
            QVERIFY(QDir().mkdir(path));
        else if (kind == u"a file"_s)
            QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        else
            QVERIFY(QFile::link(m_data.path(), path));

        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable(u"A second start cannot bring this one forward: %1 is %2, not a socket"_s.arg(path, kind)));
        InstanceBeacon running(lock);
        QVERIFY(!running.listen());
        const QFileInfo kept(path);
        QVERIFY(kept.exists());
        QCOMPARE(kept.isSymLink(), kind == u"a symbolic link"_s);
        QCOMPARE(kept.isDir(), kind != u"a file"_s);
    }
};

QTEST_GUILESS_MAIN(TestInstanceBeacon)
#include "tst_instancebeacon.moc"
