// The app's remote-image loader and its scene item, against a fake artwork host on loopback.
#include "Tavio_tvOS/views/RemoteImageItem.h"
#include "Tavio_tvOS/views/RemoteImageLoader.h"
#include "platform/HttpTarget.h"
#include "tests/fakes/EndlessAnswer.h"
#include "tests/fakes/FakeImages.h"
#include "tests/tools/Patience.h"

#include <QBuffer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(TavioPlugin)

using tavio::ImageFit;
Q_DECLARE_METATYPE(tavio::ImageFit)
using tavio::ImageRequest;
using tavio::RemoteImageItem;
using tavio::RemoteImageLoader;
using namespace std::chrono_literals;
using tavio::test::kPatienceMs;

namespace {

// What one ticket was told.
struct Outcome {
    QImage image;
    int images = 0;
    int failures = 0;
};

// A shown window, and items of the module made in it from a line of QML.
class Scene {
public:
    Scene() {
        m_window.resize(800, 600);
        m_window.show();
        m_engine.addImportPath(QStringLiteral("qrc:/"));
    }
    bool exposed() { return QTest::qWaitForWindowExposed(&m_window, kPatienceMs); }
    // `T` made from `qml` (with QtQuick and Tavio imported), in the window; null, and `error` says why.
    template <class T> std::unique_ptr<T> make(const QByteArray &qml, QString &error) {
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Tavio\n" + qml, QUrl(QStringLiteral("qrc:/views-test/Item.qml")));
        std::unique_ptr<T> item(qobject_cast<T *>(component.create()));
        error = component.errorString();
        if (item)
            item->setParentItem(m_window.contentItem());
        return item;
    }

private:
    QQuickWindow m_window;
    QQmlEngine m_engine;
};

} // namespace

class TestRemoteImages : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_cacheDir;
    std::unique_ptr<fakes::FakeService> m_service;
    std::unique_ptr<fakes::FakeImages> m_images;
    std::unique_ptr<platform::VirtualTimeScheduler> m_clock;
    std::unique_ptr<RemoteImageLoader> m_loader;
    QUrl m_fanart; // 1280 × 720
    QUrl m_poster; // 500 × 750

    int m_roundTrips = 0; // requests of requestsWhenSettled()

    // Serves `image` encoded in `format` at the raw path.
    QUrl serve(const QByteArray &path, const QImage &image, const char *format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        m_service->route(path, fakes::Reply::withBody(bytes, "image/*"));
        return m_service->url(QString::fromLatin1(path));
    }

    // The requests the host has seen (this one's own not counted) once a later picture, asked through
    // the same loader, has failed on its answer and the host has seen at least every request the
    // loader started; -1 when either does not come. The loader starts its requests on this thread, so
    // the count takes in every one started before, whatever connection it went on. The failed marker
    // says nothing of other answers: it is read on a connection of its own and never decoded.
    int requestsWhenSettled() {
        const QByteArray marker = "/settled/" + QByteArray::number(++m_roundTrips) + ".jpg";
        m_service->route(marker, fakes::Reply::withStatus(404));
        Outcome outcome;
        const auto ticket =
            load({m_service->url(QString::fromLatin1(marker)), QSize(16, 16), ImageFit::Fit, false}, outcome);
        if (!QTest::qWaitFor([&] { return outcome.failures > 0; }, 20000))
            return -1;
        if (!QTest::qWaitFor([&] { return m_service->requestCount() >= m_loader->requestsStarted(); }, 20000))
            return -1;
        return m_service->requestCount() - m_roundTrips;
    }

    std::shared_ptr<tavio::RemoteImageTicket> load(const ImageRequest &request, Outcome &outcome) {
        return m_loader->load(
            request,
            [&outcome](const QImage &image) {
                outcome.image = image;
                ++outcome.images;
            },
            [&outcome] { ++outcome.failures; });
    }

private Q_SLOTS:
    void init() {
        m_cacheDir = std::make_unique<QTemporaryDir>();
        m_service = std::make_unique<fakes::FakeService>();
        m_roundTrips = 0;
        QVERIFY(m_service->listen());
        m_images = std::make_unique<fakes::FakeImages>(*m_service);
        m_fanart = m_images->addPicture("/fanart/1.jpg", QSize(1280, 720));
        m_poster = m_images->addPicture("/poster/1.jpg", QSize(500, 750));
        m_clock = std::make_unique<platform::VirtualTimeScheduler>();
        m_loader = std::make_unique<RemoteImageLoader>(m_cacheDir->path(), *m_clock);
        RemoteImageLoader::setShared(m_loader.get());
    }
    void cleanup() {
        RemoteImageLoader::setShared(nullptr);
        m_loader.reset();
        m_images.reset();
        m_service.reset();
    }

    void decodesAtTheShownSize_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<ImageFit>("fit");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("fanart on a landscape card") << "fanart" << QSize(409, 230) << ImageFit::Fit << QSize(408, 230);
        QTest::newRow("poster fitted into a landscape card")
            << "poster" << QSize(409, 230) << ImageFit::Fit << QSize(153, 230);
        QTest::newRow("poster filling a poster card")
            << "poster" << QSize(240, 360) << ImageFit::Fill << QSize(240, 360);
        QTest::newRow("fanart filling a poster card: overflows sideways")
            << "fanart" << QSize(240, 360) << ImageFit::Fill << QSize(640, 360);
        QTest::newRow("stretched to the box") << "poster" << QSize(409, 230) << ImageFit::Stretch << QSize(409, 230);
        QTest::newRow("never enlarged") << "poster" << QSize(1000, 1500) << ImageFit::Fit << QSize(500, 750);
    }
    void decodesAtTheShownSize() {
        QFETCH(QString, which);
        QFETCH(QSize, box);
        QFETCH(ImageFit, fit);
        QFETCH(QSize, expected);
        Outcome outcome;
        const ImageRequest request{which == QLatin1String("fanart") ? m_fanart : m_poster, box, fit, true};
        const auto ticket = load(request, outcome);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.images, 1, kPatienceMs);
        QCOMPARE(outcome.image.size(), expected);
        QCOMPARE(outcome.failures, 0);
        // Known as shown at that size, and only at that size.
        QVERIFY(m_loader->wasDelivered(request));
        QVERIFY(!m_loader->wasDelivered({request.url, box + QSize(1, 1), fit, true}));
    }

    // Every format the readers know comes out at the size shown, whether its reader decodes at a
    // reduced size (JPEG, PNG) or whole (BMP).
    void decodesEveryFormatAtTheShownSize_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("JPEG") << QByteArray("JPEG");
        QTest::newRow("PNG") << QByteArray("PNG");
        QTest::newRow("BMP") << QByteArray("BMP");
    }
    void decodesEveryFormatAtTheShownSize() {
        QFETCH(QByteArray, format);
        QImage picture(1280, 720, QImage::Format_RGB32);
        picture.fill(QColor(30, 90, 160));
        Outcome outcome;
        const auto ticket = load({serve("/fanart/1." + format.toLower(), picture, format), QSize(409, 230)}, outcome);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.images + outcome.failures, 1, kPatienceMs);
        QCOMPARE(outcome.image.size(), QSize(408, 230));
        QCOMPARE(outcome.image.pixelColor(200, 100), QColor(30, 90, 160));
    }

    // A picture that announces more than the screen can use is refused before it is decoded, even
    // where the bytes are few: a GIF's reader reports its first frame but fills its whole canvas.
    void refusesPicturesLargerThanTheScreenCanUse_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("shown");
        const auto encoded = [](QSize size, const char *format) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format);
            return bytes;
        };
        // One white pixel on a canvas of 5000 × 5000 (100 MB once drawn).
        const QByteArray gif =
            QByteArrayLiteral("GIF89a\x88\x13\x88\x13\x80\x00\x00\xff\xff\xff\x00\x00\x00\x2c\x00\x00\x00\x00"
                              "\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b");
        QByteArray smallGif = gif;
        smallGif[6] = 1; // the same pixel on a canvas of 1 × 1
        smallGif[7] = 0;
        smallGif[8] = 1;
        smallGif[9] = 0;
        QTest::newRow("4K picture on a 1080p screen") << encoded(QSize(3840, 2160), "JPEG") << true;
        QTest::newRow("wider than twice the screen") << encoded(QSize(3841, 8), "PNG") << false;
        QTest::newRow("more than four screens of pixels") << encoded(QSize(3000, 3000), "PNG") << false;
        QTest::newRow("GIF canvas beyond the screen") << gif << false;
        QTest::newRow("small GIF") << smallGif << true;
    }
    void refusesPicturesLargerThanTheScreenCanUse() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, shown);
        m_service->route("/fanart/big", fakes::Reply::withBody(bytes, "image/*"));
        Outcome outcome;
        const auto ticket = load({m_service->url(QStringLiteral("/fanart/big")), QSize(409, 230)}, outcome);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.images + outcome.failures, 1, kPatienceMs);
        QCOMPARE(outcome.images, shown ? 1 : 0);
        if (!shown)
            QVERIFY(!m_clock->hasPendingWork()); // refused for good: no retry
    }

    void usableSizeFollowsTheScreen_data() {
        QTest::addColumn<QSize>("announced");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("usable");
        QTest::newRow("no size") << QSize() << QSize(1920, 1080) << false;
        QTest::newRow("4K on 1080p") << QSize(3840, 2160) << QSize(1920, 1080) << true;
        QTest::newRow("tall poster on 1080p") << QSize(2000, 3000) << QSize(1920, 1080) << true;
        QTest::newRow("one pixel too wide") << QSize(3841, 100) << QSize(1920, 1080) << false;
        QTest::newRow("too many pixels") << QSize(3000, 3000) << QSize(1920, 1080) << false;
        QTest::newRow("8K on a 4K screen") << QSize(7680, 4320) << QSize(3840, 2160) << true;
        QTest::newRow("a small screen counts as 1080p") << QSize(3840, 2160) << QSize(800, 600) << true;
        QTest::newRow("portrait screen") << QSize(2160, 3840) << QSize(1080, 1920) << true;
    }
    void usableSizeFollowsTheScreen() {
        QFETCH(QSize, announced);
        QFETCH(QSize, screen);
        QFETCH(bool, usable);
        QCOMPARE(tavio::isUsableSize(announced, screen), usable);
    }

    // Pictures that are opaque everywhere lose their alpha channel (drawn without blending).
    void opaquePicturesAreDrawnWithoutAlpha_data() {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<bool>("keepsAlpha");
        QImage opaque(8, 4, QImage::Format_ARGB32);
        opaque.fill(QColor(20, 40, 60));
        QImage onePixelTranslucent = opaque;
        onePixelTranslucent.setPixelColor(7, 3, QColor(20, 40, 60, 254));
        QImage rgb(8, 4, QImage::Format_RGB888);
        rgb.fill(Qt::red);
        QTest::newRow("opaque with an alpha channel") << opaque << false;
        QTest::newRow("one translucent pixel") << onePixelTranslucent << true;
        QTest::newRow("no alpha channel") << rgb << false;
    }
    void opaquePicturesAreDrawnWithoutAlpha() {
        QFETCH(QImage, image);
        QFETCH(bool, keepsAlpha);
        const QImage drawn = tavio::drawableImage(image);
        QCOMPARE(drawn.hasAlphaChannel(), keepsAlpha);
        QCOMPARE(drawn.format(), keepsAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        QCOMPARE(drawn.convertToFormat(QImage::Format_ARGB32), image.convertToFormat(QImage::Format_ARGB32));
    }

    // A failing host is asked four times in all, the retries 1, 2 and 3 s after each failure; then
    // the ticket fails. Without retries it is asked once.
    void retriesThreeTimesWithGrowingDelays_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("retry");
        QTest::newRow("server error") << "500" << true;
        QTest::newRow("not found") << "404" << true;
        QTest::newRow("connection broken") << "drop" << true;
        QTest::newRow("server error, no retries asked") << "500" << false;
    }
    void retriesThreeTimesWithGrowingDelays() {
        QFETCH(QString, failure);
        QFETCH(bool, retry);
        const QByteArray path = "/fanart/broken.jpg";
        if (failure == QLatin1String("drop")) {
            m_images->addPicture(path, QSize(64, 36));
            m_service->dropRequests(100);
        } else {
            m_service->route(path, fakes::Reply::withStatus(failure.toInt()));
        }
        Outcome outcome;
        const auto ticket =
            load({m_service->url(QString::fromLatin1(path)), QSize(409, 230), ImageFit::Fit, retry}, outcome);
        QTRY_COMPARE_WITH_TIMEOUT(m_service->hits(path), 1, kPatienceMs);
        if (!retry) {
            QTRY_COMPARE_WITH_TIMEOUT(outcome.failures, 1, kPatienceMs);
            m_clock->advance(10s);
            QCOMPARE(requestsWhenSettled(), 1);
            return;
        }
        for (int retryNumber = 1; retryNumber <= 3; ++retryNumber) {
            QTRY_VERIFY_WITH_TIMEOUT(m_clock->hasPendingWork(), kPatienceMs); // the failure arrived and a retry waits
            QCOMPARE(outcome.failures, 0);
            m_clock->advance(std::chrono::milliseconds(1000 * retryNumber - 1));
            QCOMPARE(m_service->hits(path), retryNumber);
            m_clock->advance(1ms);
            QTRY_COMPARE_WITH_TIMEOUT(m_service->hits(path), retryNumber + 1, kPatienceMs);
        }
        QTRY_COMPARE_WITH_TIMEOUT(outcome.failures, 1, kPatienceMs);
        QVERIFY(!m_clock->hasPendingWork());
        QCOMPARE(outcome.images, 0);
        QCOMPARE(m_service->hits(path), 4);
    }

    // Undecodable bytes fail at once: a retry would fetch the same bytes.
    void undecodablePictureFailsWithoutRetry() {
        Outcome outcome;
        const auto ticket = load({m_images->addBrokenPicture("/fanart/text.jpg"), QSize(409, 230)}, outcome);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.failures, 1, kPatienceMs);
        QVERIFY(!m_clock->hasPendingWork());
        QCOMPARE(m_service->hits("/fanart/text.jpg"), 1);
    }

    // A picture announced larger than the app downloads fails at once, before any of it is read,
    // and is not asked again: it would come as large.
    void oversizedPictureFailsWithoutRetry() {
        const QByteArray path = "/fanart/huge.jpg";
        m_service->route(path, fakes::Reply::withStatus(200)
                                   .header("Content-Type", "image/jpeg")
                                   .header("Content-Length", QByteArray::number(platform::kMaxImageBytes + 1))
                                   .stallAfter(0));
        Outcome outcome;
        const auto ticket = load({m_service->url(QString::fromLatin1(path)), QSize(409, 230)}, outcome);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.failures, 1, kPatienceMs);
        QVERIFY(!m_clock->hasPendingWork());
        QCOMPARE(m_loader->downloadsRunning(), 0);
        QCOMPARE(m_service->hits(path), 1);
    }

    // A picture that never ends, sent as fast as it is read, fails within a read buffer or so of the
    // limit: the host has sent little more than the limit, and the transfer has stopped.
    void endlessPictureStopsNearTheLimit() {
        fakes::EndlessAnswer endless("image/jpeg");
        QVERIFY(endless.listen());
        Outcome outcome;
        const auto ticket = load({endless.url(QStringLiteral("/endless.jpg")), QSize(409, 230)}, outcome);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.failures, 1, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(endless.openConnections(), 0, 10000);
        // Beyond the limit: the read buffer and what the system's socket buffers hold.
        QVERIFY2(endless.bytesSent() < platform::kMaxImageBytes + 8 * 1024 * 1024,
                 QByteArray::number(endless.bytesSent()));
        QVERIFY(!m_clock->hasPendingWork()); // not asked again
        QCOMPARE(endless.requests(), 1);
    }

    // A picture that trickles in a byte at a time, or whose redirect (with a Location past the
    // network stack's bounds of a head and of a line) never ends, fails at the download's deadline
    // (shortened here) instead of holding its connection for minutes, and the connection closes.
    void tricklingPictureFailsAtTheDeadline_data() {
        QTest::addColumn<QByteArray>("head"); // the answer's status line and headers; empty: a 200
        QTest::addColumn<qint64>("chunkBytes");
        QTest::newRow("a byte at a time") << QByteArray() << qint64(1);
        // 512 KB: past the head's 256 KB and a line's 100 KB. The stack reads a head a byte at a time,
        // so four megabytes of it took over a minute on a busy machine.
        QTest::newRow("a 512 KB Location, then nothing")
            << "HTTP/1.1 302 Found\r\nLocation: /" + QByteArray(512 * 1024, 'a') << qint64(0);
    }
    void tricklingPictureFailsAtTheDeadline() {
        QFETCH(QByteArray, head);
        QFETCH(qint64, chunkBytes);
        fakes::EndlessAnswer endless("image/jpeg");
        endless.setHead(head);
        endless.setChunkBytes(chunkBytes);
        QVERIFY(endless.listen());
        m_loader->setDownloadDeadline(1500ms);
        Outcome outcome;
        const auto ticket =
            load({endless.url(QStringLiteral("/slow.jpg")), QSize(409, 230), ImageFit::Fit, false}, outcome);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.failures, 1, 30000);
        QCOMPARE(outcome.images, 0);
        QCOMPARE(m_loader->downloadsRunning(), 0);
        // The network stack lets go of the connection once it has parsed what the host already sent
        // (the whole head, or a stretch of pieces), which takes a while on a busy machine.
        QTRY_COMPARE_WITH_TIMEOUT(endless.openConnections(), 0, 60000);
    }

    // Redirects follow the rule of every request: within http(s), hop by hop.
    void picturesFollowRedirectsByTheRule_data() {
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<bool>("shown");
        QTest::newRow("to another path") << QByteArray("/poster/1.jpg") << true;
        QTest::newRow("to a file") << QByteArray("file:///etc/hostname") << false;
    }
    void picturesFollowRedirectsByTheRule() {
        QFETCH(QByteArray, location);
        QFETCH(bool, shown);
        m_service->route("/moved.jpg", fakes::Reply::withStatus(302).header("Location", location));
        Outcome outcome;
        const auto ticket = load({m_service->url(QStringLiteral("/moved.jpg")), QSize(250, 375)}, outcome);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.images + outcome.failures, 1, kPatienceMs);
        QCOMPARE(outcome.images, shown ? 1 : 0);
        QCOMPARE(m_service->hits("/poster/1.jpg"), shown ? 1 : 0);
        if (!shown)
            QVERIFY(!m_clock->hasPendingWork()); // a refused redirect is not asked again
    }

    void cancelledRequestIsNeitherDeliveredNorRetried() {
        // Cancelled while the host is still answering: the download stops.
        m_images->setLatency(400);
        Outcome outcome;
        auto ticket = load({m_fanart, QSize(409, 230)}, outcome);
        QTRY_COMPARE_WITH_TIMEOUT(m_service->hits("/fanart/1.jpg"), 1, kPatienceMs);
        QCOMPARE(m_loader->downloadsRunning(), 1);
        ticket.reset();
        QCOMPARE(m_loader->downloadsRunning(), 0);
        QVERIFY(m_service->waitForAnswers(1, 10000)); // the host's answer has gone out all the same
        QCOMPARE(requestsWhenSettled(), 1);
        // The same picture asked for again: a download or decode still under way for the cancelled
        // ticket would hand it out with this one (or before it), so once this one has its picture any
        // late delivery has come.
        m_images->setLatency(0);
        Outcome again;
        const auto third = load({m_fanart, QSize(409, 230)}, again);
        QTRY_COMPARE_WITH_TIMEOUT(again.images, 1, kPatienceMs);
        QCOMPARE(outcome.images + outcome.failures, 0);
        m_clock->advance(RemoteImageLoader::kKeepDecoded); // its keeping ends: a retry is all that waits below
        QVERIFY(!m_clock->hasPendingWork());

        // Cancelled while waiting for a retry: the retry never goes out.
        m_service->route("/fanart/down.jpg", fakes::Reply::withStatus(503));
        Outcome failing;
        auto second = load({m_service->url(QStringLiteral("/fanart/down.jpg")), QSize(409, 230)}, failing);
        QTRY_VERIFY_WITH_TIMEOUT(m_clock->hasPendingWork(), kPatienceMs);
        second->cancel();
        m_clock->advance(10s);
        QCOMPARE(requestsWhenSettled(), 3);
        QCOMPARE(m_service->hits("/fanart/down.jpg"), 1);
        QCOMPARE(failing.images + failing.failures, 0);
    }

    // Only absolute http and https URLs with a host go out; everything else fails without a request.
    void refusesWhatIsNotHttp_data() {
        QTest::addColumn<QUrl>("url");
        QTest::newRow("no URL") << QUrl();
        QTest::newRow("local file") << QUrl(QStringLiteral("file:///etc/passwd"));
        QTest::newRow("bundled resource") << QUrl(QStringLiteral("qrc:/Tavio/Main.qml"));
        QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://127.0.0.1/x.jpg"));
        QTest::newRow("inline data") << QUrl(QStringLiteral("data:image/png;base64,iVBORw0KGgo="));
        QTest::newRow("relative") << QUrl(QStringLiteral("/fanart/1.jpg"));
        QTest::newRow("no host") << QUrl(QStringLiteral("http:///fanart/1.jpg"));
    }
    void refusesWhatIsNotHttp() {
        QFETCH(QUrl, url);
        QVERIFY(!RemoteImageLoader::isLoadable(url));
        Outcome outcome;
        const auto ticket = load({url, QSize(409, 230)}, outcome);
        m_clock->run();
        QCOMPARE(outcome.failures, 1);
        QCOMPARE(m_loader->requestsStarted(), 0);
        QCOMPARE(m_service->requestCount(), 0);
    }

    // Two sizes of one picture at once: one download, two decodes. Later, another size comes from
    // the disk cache, even for a loader started afresh (an empty memory cache).
    void downloadsEachPictureOnce() {
        Outcome card, poster;
        const auto a = load({m_fanart, QSize(409, 230), ImageFit::Fit}, card);
        const auto b = load({m_fanart, QSize(240, 360), ImageFit::Fill}, poster);
        QTRY_COMPARE_WITH_TIMEOUT(card.images + poster.images, 2, kPatienceMs);
        QCOMPARE(card.image.size(), QSize(408, 230));
        QCOMPARE(poster.image.size(), QSize(640, 360));
        QCOMPARE(m_service->hits("/fanart/1.jpg"), 1);

        m_loader = std::make_unique<RemoteImageLoader>(m_cacheDir->path(), *m_clock);
        Outcome big;
        const auto c = load({m_fanart, QSize(818, 460), ImageFit::Fit}, big);
        QTRY_COMPARE_WITH_TIMEOUT(big.images, 1, kPatienceMs);
        QCOMPARE(big.image.size(), QSize(817, 460));
        QCOMPARE(m_service->hits("/fanart/1.jpg"), 1);
    }

    // However many ask for one picture at one size at once, it is decoded once: from a download, and
    // from the disk cache (a new loader, as at the next start, reads each kept picture once per size).
    void decodesEachPictureOncePerSize() {
        std::vector<Outcome> first(3);
        std::vector<std::shared_ptr<tavio::RemoteImageTicket>> tickets;
        for (Outcome &outcome : first)
            tickets.push_back(load({m_fanart, QSize(409, 230)}, outcome));
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(first.cbegin(), first.cend(), [](const Outcome &o) { return o.images == 1; }), kPatienceMs);
        QCOMPARE(m_loader->requestsStarted(), 1);
        QCOMPARE(m_loader->decodesStarted(), 1);

        tickets.clear();
        m_loader = std::make_unique<RemoteImageLoader>(m_cacheDir->path(), *m_clock);
        RemoteImageLoader::setShared(m_loader.get());
        std::vector<Outcome> cards(5), posters(2);
        for (Outcome &outcome : cards)
            tickets.push_back(load({m_fanart, QSize(409, 230)}, outcome));
        for (Outcome &outcome : posters)
            tickets.push_back(load({m_fanart, QSize(240, 360), ImageFit::Fill}, outcome));
        const auto delivered = [](const std::vector<Outcome> &outcomes, QSize size) {
            return std::all_of(outcomes.cbegin(), outcomes.cend(),
                               [size](const Outcome &o) { return o.images == 1 && o.image.size() == size; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(delivered(cards, QSize(408, 230)) && delivered(posters, QSize(640, 360)), kPatienceMs);
        QCOMPARE(m_loader->diskReads(), 2);
        QCOMPARE(m_loader->decodesStarted(), 2);
        QCOMPARE(m_loader->requestsStarted(), 0);
        QCOMPARE(m_service->hits("/fanart/1.jpg"), 1);
    }

    // A picture fades in only when it arrives for an item that is seen and still where it was when it
    // asked; for one that moved meanwhile (a card scrolling in) or that nobody sees (under the launch
    // picture) it shows at once, and a fade ends as soon as the item moves.
    void fadesOnlyAPictureArrivingAtRest_data() {
        QTest::addColumn<QString>("meanwhile"); // while the picture is on its way
        QTest::addColumn<bool>("fades");
        QTest::newRow("at rest") << "nothing" << true;
        QTest::newRow("scrolled in") << "scrolled" << false;
        QTest::newRow("covered") << "covered" << false;
    }
    void fadesOnlyAPictureArrivingAtRest() {
        QFETCH(QString, meanwhile);
        QFETCH(bool, fades);
        Scene scene;
        QVERIFY(scene.exposed());
        QString error;
        const auto row =
            scene.make<QQuickItem>("Item { property alias image: image\n"
                                   "  RemoteImageItem { id: image; width: 409; height: 230; fadeDuration: 60000 } }",
                                   error);
        QVERIFY2(row, qPrintable(error));
        auto *image = qvariant_cast<RemoteImageItem *>(row->property("image"));
        m_images->setLatency(1500);
        image->setUrl(m_fanart);
        QTRY_COMPARE_WITH_TIMEOUT(m_service->hits("/fanart/1.jpg"), 1, kPatienceMs);
        if (meanwhile == QLatin1String("scrolled"))
            row->setX(-200);
        else if (meanwhile == QLatin1String("covered"))
            row->setOpacity(0);
        QTRY_COMPARE_WITH_TIMEOUT(image->status(), RemoteImageItem::Ready, kPatienceMs);
        if (!fades) {
            QCOMPARE(image->imageOpacity(), 1.0);
            return;
        }
        QVERIFY(image->imageOpacity() < 1.0);
        // What is checked is time passing: a minute's fade is not over a moment later. No event
        // marks a moment, so this pause stays.
        QTest::qWait(100);
        QVERIFY(image->imageOpacity() < 1.0);
        row->setX(-200);
        QTRY_COMPARE_WITH_TIMEOUT(image->imageOpacity(), 1.0, 20000); // a third of the fade: it ended as it moved
    }

    // A decoded picture stays in memory a moment, for the other cards that show it then; after that
    // only the items' textures hold it, and asked for again it is decoded again from the disk cache.
    void keepsADecodedPictureOnlyForAMoment() {
        const ImageRequest card{m_fanart, QSize(409, 230)};
        Outcome first, second, later;
        const auto a = load(card, first);
        QTRY_COMPARE_WITH_TIMEOUT(first.images, 1, kPatienceMs);
        const auto b = load(card, second);
        QTRY_COMPARE_WITH_TIMEOUT(second.images, 1, kPatienceMs);
        QCOMPARE(second.image, first.image);
        QCOMPARE(m_loader->decodesStarted(), 1);
        QCOMPARE(m_loader->cached(card), first.image);

        m_clock->advance(RemoteImageLoader::kKeepDecoded);
        QVERIFY(m_loader->cached(card).isNull());
        const auto c = load(card, later);
        QTRY_COMPARE_WITH_TIMEOUT(later.images, 1, kPatienceMs);
        QCOMPARE(later.image, first.image);
        QCOMPARE(m_loader->decodesStarted(), 2);
        QCOMPARE(m_loader->diskReads(), 1);
        QCOMPARE(m_service->hits("/fanart/1.jpg"), 1);
    }

    // The scene item: no request without a URL; a picture from the network fades in, one shown before
    // shows at once; going away cancels the download.
    void itemLoadsFadesAndCancels() {
        Scene scene;
        QVERIFY(scene.exposed());
        QString error;
        const auto create = [&] {
            return scene.make<RemoteImageItem>("RemoteImageItem { width: 409; height: 230; fadeDuration: 200 }", error);
        };
        std::unique_ptr<RemoteImageItem> item = create();
        QVERIFY2(item, qPrintable(error));
        QCOMPARE(requestsWhenSettled(), 0);
        QCOMPARE(item->status(), RemoteImageItem::Null);

        item->setUrl(m_fanart);
        QTRY_COMPARE_WITH_TIMEOUT(item->status(), RemoteImageItem::Ready, kPatienceMs);
        QCOMPARE(item->imageSize(), QSize(408, 230));
        QVERIFY(item->imageOpacity() < 1.0);
        QTRY_COMPARE_WITH_TIMEOUT(item->imageOpacity(), 1.0, kPatienceMs);

        std::unique_ptr<RemoteImageItem> again = create();
        again->setUrl(m_fanart);
        QTRY_COMPARE_WITH_TIMEOUT(again->status(), RemoteImageItem::Ready, kPatienceMs);
        QCOMPARE(again->imageOpacity(), 1.0);
        QCOMPARE(m_service->hits("/fanart/1.jpg"), 1);

        // A slow picture, and the item goes before it arrives.
        m_images->setLatency(400);
        const QUrl slow = m_images->addPicture("/fanart/slow.jpg", QSize(1280, 720));
        again->setUrl(slow);
        QTRY_COMPARE_WITH_TIMEOUT(m_service->hits("/fanart/slow.jpg"), 1, kPatienceMs);
        QCOMPARE(m_loader->downloadsRunning(), 1);
        again.reset();
        QCOMPARE(m_loader->downloadsRunning(), 0);

        // A URL that is not http shows the placeholder for good, without a request.
        item->setUrl(QUrl(QStringLiteral("file:///etc/hosts")));
        QTRY_COMPARE_WITH_TIMEOUT(item->status(), RemoteImageItem::Error, kPatienceMs);
        QCOMPARE(m_service->requestCount() - m_roundTrips, 2);
    }
};

QTEST_MAIN(TestRemoteImages)
#include "tst_remoteimages.moc"
