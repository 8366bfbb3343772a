// The app's remote-image loader and its scene item, against a fake artwork host on loopback.
#include "Tavio_tvOS/views/RemoteImageItem.h"
#include "Tavio_tvOS/views/RemoteImageLoader.h"
#include "platform/HttpTarget.h"
#include "tests/fakes/FakeImages.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(TavioPlugin)

using tavio::ImageFit;
Q_DECLARE_METATYPE(tavio::ImageFit)
using tavio::ImageRequest;
using tavio::RemoteImageItem;
using tavio::RemoteImageLoader;
using namespace std::chrono_literals;

namespace {

// What one ticket was told.
struct Outcome {
    QImage image;
    int images = 0;
    int failures = 0;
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
        QTRY_COMPARE(outcome.images, 1);
        QCOMPARE(outcome.image.size(), expected);
        QCOMPARE(outcome.failures, 0);
        // Kept in memory at that size, and only at that size.
        QCOMPARE(m_loader->cached(request).size(), expected);
        QVERIFY(m_loader->cached({request.url, box + QSize(1, 1), fit, true}).isNull());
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
        QTRY_COMPARE(m_service->hits(path), 1);
        if (!retry) {
            QTRY_COMPARE(outcome.failures, 1);
            m_clock->advance(10s);
            QTest::qWait(50);
            QCOMPARE(m_service->hits(path), 1);
            return;
        }
        for (int retryNumber = 1; retryNumber <= 3; ++retryNumber) {
            QTRY_VERIFY(m_clock->hasPendingWork()); // the failure arrived and a retry waits
            QCOMPARE(outcome.failures, 0);
            m_clock->advance(std::chrono::milliseconds(1000 * retryNumber - 1));
            QCOMPARE(m_service->hits(path), retryNumber);
            m_clock->advance(1ms);
            QTRY_COMPARE(m_service->hits(path), retryNumber + 1);
        }
        QTRY_COMPARE(outcome.failures, 1);
        QVERIFY(!m_clock->hasPendingWork());
        QCOMPARE(outcome.images, 0);
        QCOMPARE(m_service->hits(path), 4);
    }

    // Undecodable bytes fail at once: a retry would fetch the same bytes.
    void undecodablePictureFailsWithoutRetry() {
        Outcome outcome;
        const auto ticket = load({m_images->addBrokenPicture("/fanart/text.jpg"), QSize(409, 230)}, outcome);
        QTRY_COMPARE(outcome.failures, 1);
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
        QTRY_COMPARE(outcome.failures, 1);
        QVERIFY(!m_clock->hasPendingWork());
        QCOMPARE(m_loader->downloadsRunning(), 0);
        QCOMPARE(m_service->hits(path), 1);
    }

    void cancelledRequestIsNeitherDeliveredNorRetried() {
        // Cancelled while the host is still answering: the download stops.
        m_images->setLatency(400);
        Outcome outcome;
        auto ticket = load({m_fanart, QSize(409, 230)}, outcome);
        QTRY_COMPARE(m_service->hits("/fanart/1.jpg"), 1);
        QCOMPARE(m_loader->downloadsRunning(), 1);
        ticket.reset();
        QCOMPARE(m_loader->downloadsRunning(), 0);
        QTest::qWait(600);
        QCOMPARE(outcome.images + outcome.failures, 0);

        // Cancelled while waiting for a retry: the retry never goes out.
        m_images->setLatency(0);
        m_service->route("/fanart/down.jpg", fakes::Reply::withStatus(503));
        Outcome failing;
        auto second = load({m_service->url(QStringLiteral("/fanart/down.jpg")), QSize(409, 230)}, failing);
        QTRY_VERIFY(m_clock->hasPendingWork());
        second->cancel();
        m_clock->advance(10s);
        QTest::qWait(50);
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
        QTRY_COMPARE(card.images + poster.images, 2);
        QCOMPARE(card.image.size(), QSize(408, 230));
        QCOMPARE(poster.image.size(), QSize(640, 360));
        QCOMPARE(m_service->hits("/fanart/1.jpg"), 1);

        m_loader = std::make_unique<RemoteImageLoader>(m_cacheDir->path(), *m_clock);
        Outcome big;
        const auto c = load({m_fanart, QSize(818, 460), ImageFit::Fit}, big);
        QTRY_COMPARE(big.images, 1);
        QCOMPARE(big.image.size(), QSize(817, 460));
        QCOMPARE(m_service->hits("/fanart/1.jpg"), 1);
    }

    // The scene item: no request without a URL; a picture from the network fades in, one from the
    // memory cache shows at once; going away cancels the download.
    void itemLoadsFadesAndCancels() {
        QQuickWindow window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tavio\n"
                          "RemoteImageItem { width: 409; height: 230; fadeDuration: 200 }",
                          QUrl(QStringLiteral("qrc:/views-test/Item.qml")));
        auto create = [&] {
            auto *item = qobject_cast<RemoteImageItem *>(component.create());
            if (item)
                item->setParentItem(window.contentItem());
            return item;
        };
        std::unique_ptr<RemoteImageItem> item(create());
        QVERIFY2(item, qPrintable(component.errorString()));
        QTest::qWait(50);
        QCOMPARE(item->status(), RemoteImageItem::Null);
        QCOMPARE(m_service->requestCount(), 0);

        item->setUrl(m_fanart);
        QTRY_COMPARE(item->status(), RemoteImageItem::Ready);
        QCOMPARE(item->imageSize(), QSize(408, 230));
        QVERIFY(item->imageOpacity() < 1.0);
        QTRY_COMPARE(item->imageOpacity(), 1.0);

        std::unique_ptr<RemoteImageItem> again(create());
        again->setUrl(m_fanart);
        QTRY_COMPARE(again->status(), RemoteImageItem::Ready);
        QCOMPARE(again->imageOpacity(), 1.0);
        QCOMPARE(m_service->hits("/fanart/1.jpg"), 1);

        // A slow picture, and the item goes before it arrives.
        m_images->setLatency(400);
        const QUrl slow = m_images->addPicture("/fanart/slow.jpg", QSize(1280, 720));
        again->setUrl(slow);
        QTRY_COMPARE(m_service->hits("/fanart/slow.jpg"), 1);
        QCOMPARE(m_loader->downloadsRunning(), 1);
        again.reset();
        QCOMPARE(m_loader->downloadsRunning(), 0);

        // A URL that is not http shows the placeholder for good, without a request.
        item->setUrl(QUrl(QStringLiteral("file:///etc/hosts")));
        QTRY_COMPARE(item->status(), RemoteImageItem::Error);
        QCOMPARE(m_service->requestCount(), 2);
    }
};

QTEST_MAIN(TestRemoteImages)
#include "tst_remoteimages.moc"
