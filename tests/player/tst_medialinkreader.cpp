// How the player's link reader hands libVLC a link's bytes over loopback HTTP: the whole file
// across an answer cut short, a seek asked for as a range, an interrupt that frees a waiting read,
// which redirects it follows and what the viewer is told of those it does not, and which starts of
// an answer count as text (refused) rather than a video.
#include "Tavio_tvOS/player/MediaLinkReader.h"
#include "tests/fakes/EndlessAnswer.h"
#include "tests/fakes/ServerThread.h"
#include "tests/fakes/TlsHost.h"
#include "tests/tools/Patience.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

using namespace tavio;
using tavio::test::kPatienceMs;

namespace {

QByteArray fileData() {
    QByteArray data(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char((i * 7 + i / 4096) & 0xff); // binary from its first bytes, as a video is
    return data;
}

// A range of `data` as a 206 answer, or the whole as 200 without a Range.
fakes::Reply ranged(const fakes::RecordedRequest &request, const QByteArray &data) {
    static const QRegularExpression pattern(QStringLiteral("^bytes=(\\d+)-$"));
    const auto match = pattern.match(QString::fromLatin1(request.header("Range")));
    if (!match.hasMatch())
        return fakes::Reply::withBody(data, "video/mp4");
    const qint64 first = match.captured(1).toLongLong();
    fakes::Reply part = fakes::Reply::withBody(data.mid(first), "video/mp4", 206);
    part.header("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(data.size() - 1) +
                                     '/' + QByteArray::number(data.size()));
    return part;
}

// A call into the reader on a thread of its own, as libVLC makes it, while this thread serves the
// hosts that live on it. However the row ends (a failed check returns at once), the reader is
// interrupted and the thread joined: a thread left running at its std::thread's end would abort the
// whole test program instead of failing the row.
class LibVLCThread {
public:
    LibVLCThread(MediaLinkReader &reader, std::function<void()> call)
        : m_reader(reader), m_thread([this, call = std::move(call)] {
              call();
              m_done = true;
          }) {}
    ~LibVLCThread() {
        if (!m_thread.joinable())
            return;
        m_reader.interrupt();
        m_thread.join();
    }
    bool done() const { return m_done.load(); }
    // Whether the call returned within `timeoutMs`, this thread's events served meanwhile: each
    // QTest::qWait() serves them as they come, where QTest::qWaitFor() takes one batch and sleeps,
    // too slow for a host here that answers a byte per turn.
    bool finish(int timeoutMs) {
        const QDeadlineTimer deadline(timeoutMs);
        while (!done() && !deadline.hasExpired())
            QTest::qWait(10);
        if (!done())
            return false;
        m_thread.join();
        return true;
    }

private:
    MediaLinkReader &m_reader;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// The reader as libVLC drives it: open, then reads to the end.
struct Reading {
    MediaLinkReader reader;
    void *data = nullptr;
    uint64_t size = 0;
    std::atomic<qsizetype> handedOut{0}; // bytes readAll() has taken so far
    std::atomic<ssize_t> lastRead{0};    // what its last read returned

    explicit Reading(const QUrl &link) : reader(link) {}
    bool open() { return MediaLinkReader::open(&reader, &data, &size) == 0; }
    // open() on a thread of libVLC's; nullopt when it has not returned within `timeoutMs`.
    std::optional<bool> openOnThread(int timeoutMs) {
        std::atomic<bool> opened{false};
        LibVLCThread libvlc(reader, [&] { opened = open(); });
        if (!libvlc.finish(timeoutMs))
            return std::nullopt;
        return opened.load();
    }
    QByteArray readAll(qsizetype limit = -1) {
        QByteArray all;
        unsigned char buffer[64 * 1024];
        while (limit < 0 || all.size() < limit) {
            const ssize_t n = MediaLinkReader::read(data, buffer, sizeof buffer);
            lastRead = n;
            if (n <= 0)
                break;
            all.append(reinterpret_cast<const char *>(buffer), n);
            handedOut += n;
        }
        return all;
    }
    ~Reading() {
        if (data)
            MediaLinkReader::close(data);
    }
};

} // namespace

class TestMediaLinkReader : public QObject {
    Q_OBJECT
    fakes::ServerThread m_server;
    const QByteArray m_data = fileData();

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.isListening()); }

    void answerCutShortIsReadOnFromWhereItStopped() {
        fakes::FakeService &service = m_server.service();
        // Every answer from the start is cut, so the file can only be read whole by asking on from
        // where an answer stopped. (The network stack may send a request once more on its own when a
        // cut reaches it before any byte; that one is cut too.)
        service.route("/cut.mp4", [this](const fakes::RecordedRequest &request) {
            fakes::Reply reply = ranged(request, m_data);
            const QByteArray range = request.header("Range");
            return range.isEmpty() || range == "bytes=0-" ? reply.cutAfter(200 * 1024) : reply;
        });
        Reading reading(service.url(QStringLiteral("/cut.mp4")));
        QVERIFY(reading.open());
        QCOMPARE(reading.size, uint64_t(m_data.size()));
        QCOMPARE(reading.readAll(), m_data);
        const QList<fakes::RecordedRequest> requests = service.requests("/cut.mp4");
        QVERIFY(requests.size() >= 2);
        QCOMPARE(requests.first().header("Range"), QByteArray("bytes=0-"));
        const QByteArray range = requests.last().header("Range");
        const qint64 from = range.mid(6, range.size() - 7).toLongLong();
        QVERIFY2(range.startsWith("bytes=") && range.endsWith('-') && from > 0 && from <= 200 * 1024, range);
    }

    void seekAsksForTheRangeFromThere() {
        fakes::FakeService &service = m_server.service();
        service.serveFile("/file.mp4", m_data);
        Reading reading(service.url(QStringLiteral("/file.mp4")));
        QVERIFY(reading.open());
        const qint64 offset = 2 * 1024 * 1024 + 5;
        QCOMPARE(MediaLinkReader::seek(reading.data, uint64_t(offset)), 0);
        QCOMPARE(reading.readAll(), m_data.mid(offset));
        QCOMPARE(service.requests("/file.mp4").last().header("Range"), "bytes=" + QByteArray::number(offset) + '-');
        QCOMPARE(MediaLinkReader::seek(reading.data, uint64_t(m_data.size()) + 1), -1); // past the end
    }

    void interruptFreesAWaitingReadAndFailsTheRest() {
        fakes::FakeService &service = m_server.service();
        service.route("/stalls.mp4", [this](const fakes::RecordedRequest &request) {
            return ranged(request, m_data).stallAfter(64 * 1024);
        });
        Reading reading(service.url(QStringLiteral("/stalls.mp4")));
        QVERIFY(reading.open());
        std::atomic<qsizetype> got{-1};
        LibVLCThread libvlc(reading.reader, [&] { got = reading.readAll().size(); });
        // Every byte sent is handed out; the read after them waits for bytes that never come.
        QTRY_COMPARE_WITH_TIMEOUT(reading.handedOut.load(), qsizetype(64 * 1024), kPatienceMs);
        QCOMPARE(service.hits("/stalls.mp4"), 1);
        QVERIFY(!libvlc.done());
        reading.reader.interrupt();
        QVERIFY(libvlc.finish(10000));
        QCOMPARE(got.load(), qsizetype(64 * 1024));
        QCOMPARE(reading.lastRead.load(), ssize_t(-1)); // failed by the interrupt, not the media's end
        unsigned char byte = 0;
        QCOMPARE(MediaLinkReader::read(reading.data, &byte, 1), ssize_t(-1));
        QVERIFY(!reading.reader.failure()); // the viewer stopped it: no failure to tell
    }

    // Redirects follow the rule of every request of the app, hop by hop: to another origin and up
    // from http to https, yes; from https down to http or out of the web, never, and the address
    // pointed to hears nothing. The https hosts' certificate is trusted by this test alone.
    void redirectsFollowTheRule_data() {
        QTest::addColumn<QString>("from"); // "https", "http"
        QTest::addColumn<QString>("to");   // "http", "https elsewhere", "file", "smb"
        QTest::addColumn<bool>("played");
        QTest::newRow("https down to http") << "https"
                                            << "http" << false;
        QTest::newRow("https to another https origin") << "https"
                                                       << "https elsewhere" << true;
        QTest::newRow("http up to https elsewhere") << "http"
                                                    << "https elsewhere" << true;
        QTest::newRow("https to file://") << "https"
                                          << "file" << false;
        QTest::newRow("http to smb://") << "http"
                                        << "smb" << false;
    }
    void redirectsFollowTheRule() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, played);
        if (!fakes::trustTestCertificate())
            QSKIP("openssl could not make a certificate");
        fakes::FakeService &plain = m_server.service();
        plain.serveFile("/clip.mp4", m_data);
        fakes::TlsHost elsewhere([this](const QByteArray &) {
            return fakes::TlsHost::answerWith(200, "Content-Type: video/mp4\r\n", m_data.left(64 * 1024));
        });
        QVERIFY(elsewhere.listen());
        QByteArray location;
        if (to == QLatin1String("http"))
            location = plain.url(QStringLiteral("/clip.mp4")).toEncoded();
        else if (to == QLatin1String("https elsewhere"))
            location = elsewhere.url(QStringLiteral("/clip.mp4")).toEncoded();
        else if (to == QLatin1String("file"))
            location = "file:///etc/hostname";
        else
            location = "smb://127.0.0.1/share/clip.mp4";
        const QByteArray redirect = fakes::TlsHost::answerWith(302, "Location: " + location + "\r\n", {});
        fakes::TlsHost start([redirect](const QByteArray &) { return redirect; });
        QVERIFY(start.listen());
        plain.route("/moved.mp4", fakes::Reply::withStatus(302).header("Location", location));
        const int plainBefore = plain.hits("/clip.mp4");

        // The reader blocks its caller as libVLC's thread; the https hosts answer on this one.
        Reading reading(from == QLatin1String("https") ? start.url(QStringLiteral("/moved.mp4"))
                                                       : plain.url(QStringLiteral("/moved.mp4")));
        const std::optional<bool> opened = reading.openOnThread(20000);
        QVERIFY2(opened, "the open did not return");
        QCOMPARE(*opened, played);
        if (played) {
            QCOMPARE(elsewhere.requests(), 1);
            return;
        }
        QCOMPARE(reading.reader.failure(), tavio::PlaybackFailure::of(tavio::PlaybackFailure::Kind::leftTheWeb));
        QCOMPARE(plain.hits("/clip.mp4"), plainBefore);
        QCOMPARE(elsewhere.requests(), 0);
    }

    // A Location with a file name written unescaped is followed percent-encoded; one that names no
    // address fails as one the player does not open.
    void locationsAreReadTolerantly_data() {
        QTest::addColumn<QByteArray>("location"); // "BASE" stands for the service's address
        QTest::addColumn<QByteArray>("arrives");  // the raw path that gets the request; empty: none
        QTest::newRow("space") << QByteArray("/a b.mp4") << QByteArray("/a%20b.mp4");
        QTest::newRow("letters beyond ASCII, space and a query")
            << QByteArray("BASE/Pel\xC3\xAD\xC5\xA1ky 1.mkv?t=1") << QByteArray("/Pel%C3%AD%C5%A1ky%201.mkv");
        QTest::newRow("bar") << QByteArray("/x|y.mp4") << QByteArray("/x%7Cy.mp4");
        QTest::newRow("unclosed IPv6 host") << QByteArray("http://[::1") << QByteArray();
        QTest::newRow("port out of range") << QByteArray("http://127.0.0.1:99999/") << QByteArray();
    }
    void locationsAreReadTolerantly() {
        QFETCH(QByteArray, location);
        QFETCH(QByteArray, arrives);
        fakes::FakeService &service = m_server.service();
        location.replace("BASE", service.baseUrl().toEncoded());
        service.route("/unescaped.mp4", fakes::Reply::withStatus(302).header("Location", location));
        for (const QByteArray path : {"/a%20b.mp4", "/Pel%C3%AD%C5%A1ky%201.mkv", "/x%7Cy.mp4"})
            service.route(path, [this](const fakes::RecordedRequest &request) { return ranged(request, m_data); });
        service.clearRequests();
        Reading reading(service.url(QStringLiteral("/unescaped.mp4")));
        const std::optional<bool> opened = reading.openOnThread(20000);
        QVERIFY2(opened, "the open did not return");
        if (arrives.isEmpty()) {
            QVERIFY(!*opened);
            QCOMPARE(reading.reader.failure(), PlaybackFailure::of(PlaybackFailure::Kind::leftTheWeb));
            QCOMPARE(service.requestCount(), 1);
            return;
        }
        QVERIFY(*opened);
        QCOMPARE(reading.readAll(64 * 1024).left(64 * 1024), m_data.left(64 * 1024));
        QCOMPARE(service.requests().value(1).path(), arrives);
    }

    // A redirect the reader cannot follow, wherever it points, fails the link, and the viewer is told
    // so: one whose body never ends (sent as fast as it is read, or a byte at a time) once the body
    // passes the little a redirect may have, and one whose Location is too long for the network
    // stack to read, or missing. The host has sent little, and the connection is closed.
    void redirectsThatCannotBeFollowedFailAsSuch_data() {
        QTest::addColumn<QByteArray>("location"); // "CLIP": a clip's address; empty: no Location
        QTest::addColumn<qint64>("chunkBytes");   // the endless body's pieces; 0: no body
        QTest::newRow("endless body in 64 KB pieces") << QByteArray("CLIP") << qint64(64 * 1024);
        QTest::newRow("endless body a byte at a time") << QByteArray("CLIP") << qint64(1);
        // Past the network stack's bounds of a head (256 KB) and of one of its lines (100 KB).
        QTest::newRow("a 512 KB Location") << "/" + QByteArray(512 * 1024, 'a') << qint64(0);
        QTest::newRow("no Location") << QByteArray() << qint64(0);
    }
    void redirectsThatCannotBeFollowedFailAsSuch() {
        QFETCH(QByteArray, location);
        QFETCH(qint64, chunkBytes);
        fakes::FakeService &service = m_server.service();
        service.serveFile("/clip.mp4", m_data);
        const int before = service.hits("/clip.mp4");
        location.replace("CLIP", service.url(QStringLiteral("/clip.mp4")).toEncoded());
        fakes::EndlessAnswer endless;
        endless.setHead("HTTP/1.1 302 Found" + (location.isEmpty() ? QByteArray() : "\r\nLocation: " + location));
        endless.setChunkBytes(chunkBytes);
        QVERIFY(endless.listen());
        Reading reading(endless.url(QStringLiteral("/moved.mp4")));
        const std::optional<bool> opened = reading.openOnThread(90000);
        QVERIFY2(opened, "the open did not return");
        QVERIFY(!*opened);
        const std::optional<PlaybackFailure> failure = reading.reader.failure();
        QVERIFY(failure);
        QCOMPARE(failure->description(),
                 QStringLiteral("The stream could not be played: the file host sent a redirect the player does not "
                                "follow."));
        QTRY_COMPARE_WITH_TIMEOUT(endless.openConnections(), 0, 60000);
        // The bound, and what the read buffer and the system's socket buffers hold beyond it.
        QVERIFY2(endless.bytesSent() < 16 * 1024 * 1024, QByteArray::number(endless.bytesSent()));
        QCOMPARE(service.hits("/clip.mp4"), before);
    }

    // A first answer whose head never comes (a redirect's body that trickles in, a byte now and then,
    // so no byte-less pause ends it) fails the link at the head's deadline, shortened here.
    void headThatNeverComesFailsAtItsDeadline() {
        fakes::FakeService &service = m_server.service();
        service.serveFile("/clip.mp4", m_data);
        service.route(
            "/trickles.mp4",
            fakes::Reply::withStatus(302, QByteArray(32 * 1024, 'x')).header("Location", "/clip.mp4").paced(100));
        const int before = service.hits("/clip.mp4");
        MediaLinkReader::setHeadDeadlineForTesting(std::chrono::milliseconds(1500));
        const auto restore = qScopeGuard([] { MediaLinkReader::setHeadDeadlineForTesting({}); });
        Reading reading(service.url(QStringLiteral("/trickles.mp4")));
        const std::optional<bool> opened = reading.openOnThread(30000);
        QVERIFY2(opened, "the open did not return");
        QVERIFY(!*opened);
        QCOMPARE(reading.reader.failure(), PlaybackFailure::of(PlaybackFailure::Kind::unreachable));
        QCOMPARE(service.hits("/clip.mp4"), before);
    }

    void textIsNoVideo_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("text");
        QTest::newRow("Matroska") << QByteArray::fromHex("1a45dfa3a34286810142f7810142f2") << false;
        QTest::newRow("MP4") << QByteArray::fromHex("0000002066747970697336") << false;
        QTest::newRow("AVI") << QByteArray("RIFF\x10\x22\x31\x00"
                                           "AVI LIST",
                                           16)
                             << false;
        QTest::newRow("MPEG-TS") << QByteArray::fromHex("474011100042f0250001c10000ff") << false;
        QTest::newRow("MPEG-PS") << QByteArray::fromHex("000001ba440004000401") << false;
        QTest::newRow("Ogg") << QByteArray("OggS\x00\x02", 6) << false;
        QTest::newRow("FLV") << QByteArray("FLV\x01\x05\x00\x00\x00\x09", 9) << false;
        QTest::newRow("ASF") << QByteArray::fromHex("3026b2758e66cf11a6d900aa0062ce6c") << false;
        QTest::newRow("M3U") << QByteArray("#EXTM3U\n#EXTINF:5,clip\nfile:///home/clip.mp4\n") << true;
        QTest::newRow("bare URL list") << QByteArray("smb://host/share/clip.mp4\r\n") << true;
        QTest::newRow("HLS behind a UTF-8 mark") << QByteArray("\xEF\xBB\xBF#EXTM3U\n#EXT-X-VERSION:3\n") << true;
        QTest::newRow("XSPF") << QByteArray("<?xml version=\"1.0\"?>\n<playlist version=\"1\">") << true;
        QTest::newRow("DASH") << QByteArray("<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\">\t") << true;
        QTest::newRow("PLS") << QByteArray("[playlist]\nFile1=file:///etc/passwd\n") << true;
        QTest::newRow("M3U in UTF-16") << QByteArray("\xFF\xFE#\0E\0X\0T\0M\0"
                                                     "3\0U\0",
                                                     16)
                                       << true;
    }
    void textIsNoVideo() {
        QFETCH(QByteArray, head);
        QFETCH(bool, text);
        QCOMPARE(looksLikeText(head), text);
    }
};

QTEST_GUILESS_MAIN(TestMediaLinkReader)
#include "tst_medialinkreader.moc"
