// Home and the player's preparation: the preparation that home asks for once its rows show titles
// waits until the rows' pictures are shown and at rest (their fade-ins over), and failed pictures
// count as at rest. The movies tab's page in a shown window, its catalogue and artwork host fakes on
// loopback; the artwork host answers late, so that a preparation on a clock would come first.
#include "Tavio_tvOS/browse/TabPageFactory.h"
#include "Tavio_tvOS/player/PlayerPreparation.h"
#include "Tavio_tvOS/views/RemoteImageItem.h"
#include "tests/fakes/FakeImages.h"
#include "tests/tools/Patience.h"

#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqml.h>

#include "BrowseFixture.h"

Q_IMPORT_QML_PLUGIN(TavioPlugin)

using namespace tavio;
using namespace Qt::StringLiterals;
using tavio::test::kPatienceMs;

namespace {

// A page of `n` titles whose poster and fanart are `picture(i)`.
QByteArray pageWithPictures(int n, const std::function<QUrl(int)> &picture) {
    QJsonArray data;
    for (int i = 0; i < n; ++i) {
        QJsonObject record = browse_test::titleRecord(u"t%1"_s.arg(i), u"Title %1"_s.arg(i));
        QJsonObject source = record.value(u"_source"_s).toObject();
        QJsonArray labels = source.value(u"i18n_info_labels"_s).toArray();
        QJsonObject english = labels.at(0).toObject();
        const QString url = picture(i).toString();
        english.insert(u"art"_s, QJsonObject{{u"poster"_s, url}, {u"fanart"_s, url}});
        labels.replace(0, english);
        source.insert(u"i18n_info_labels"_s, labels);
        record.insert(u"_source"_s, source);
        data.append(record);
    }
    return QJsonDocument(QJsonObject{{u"totalCount"_s, n}, {u"data"_s, data}}).toJson(QJsonDocument::Compact);
}

// The shown pictures under `root` that come from `host` (other rows' records name no picture of it).
// (A list's cards are its items' children in the scene only.)
QList<RemoteImageItem *> picturesIn(QQuickItem *root, const QUrl &host) {
    QList<RemoteImageItem *> pictures;
    auto *item = qobject_cast<RemoteImageItem *>(root);
    if (item && item->url().port() == host.port() && item->isVisible())
        pictures.append(item);
    for (QQuickItem *child : root->childItems())
        pictures += picturesIn(child, host);
    return pictures;
}

} // namespace

class TestHomePreparation : public QObject {
    Q_OBJECT

    browse_test::BrowseEnv m_env;
    fakes::FakeService m_artwork;

private slots:
    void initTestCase() {
        QVERIFY(m_env.start());
        QVERIFY(m_artwork.listen());
    }
    void cleanupTestCase() { browse_test::BrowseEnv::finish(); }

    void preparationWaitsForThePictures_data() {
        QTest::addColumn<bool>("broken");
        QTest::addColumn<int>("latencyMs");
        QTest::addColumn<int>("status"); // every picture's when the preparation runs
        QTest::newRow("pictures come late and fade in") << false << 1500 << int(RemoteImageItem::Ready);
        QTest::newRow("pictures fail") << true << 1500 << int(RemoteImageItem::Error);
    }
    void preparationWaitsForThePictures() {
        QFETCH(bool, broken);
        QFETCH(int, latencyMs);
        QFETCH(int, status);
        m_env.reset();
        static int round = 0;
        ++round;
        fakes::FakeImages artwork(m_artwork);
        artwork.setLatency(latencyMs);
        // Few enough to come in one or two waves of the loader's connections.
        const QByteArray page = pageWithPictures(8, [&](int i) {
            // A path the catalogue kit takes for a picture host's (it keeps such an address as it is).
            const QByteArray path =
                "/artworks.thetvdb.com/r" + QByteArray::number(round) + "/" + QByteArray::number(i) + ".jpg";
            return broken ? artwork.addBrokenPicture(path) : artwork.addPicture(path, QSize(409, 230));
        });
        m_env.script("all", [page](const fakes::RecordedRequest &) { return fakes::Reply::withBody(page); });

        QQmlEngine engine; // one preparation per engine, as the app has one
        engine.addImportPath(u"qrc:/"_s);
        QQuickWindow window;
        window.resize(1920, 1080);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kPatienceMs));
        auto screen = TabPageFactory::createViewController(TabBarItem::movies, m_env.appState, m_env.appData);
        QQmlComponent component(&engine, screen->source());
        std::unique_ptr<QQuickItem> home(
            qobject_cast<QQuickItem *>(component.createWithInitialProperties(screen->properties())));
        QVERIFY2(home, qPrintable(component.errorString()));
        // (Made by the page's module; its rows come from the network, on later turns.)
        auto *preparation =
            engine.singletonInstance<PlayerPreparation *>(qmlTypeId("Tavio", 1, 0, "PlayerPreparation"));
        QVERIFY(preparation);
        // Only the pictures' rest can set it off within the test's time: the fallback is out of reach.
        preparation->setFallbackInterval(24 * 60 * 60 * 1000);
        QSignalSpy prepared(preparation, &PlayerPreparation::prepared);
        QQuickItem *shown = home.get();
        // What the pictures were doing when the preparation ran.
        QStringList unsettled;
        int pending = -1;
        connect(preparation, &PlayerPreparation::prepared, this, [&] {
            pending = WindowPictures::of(&window)->pending();
            const QList<RemoteImageItem *> pictures = picturesIn(shown, m_artwork.baseUrl());
            if (pictures.isEmpty())
                unsettled.append(u"no pictures yet"_s);
            for (RemoteImageItem *picture : pictures) {
                if (picture->status() != status || (status == RemoteImageItem::Ready && picture->imageOpacity() < 1))
                    unsettled.append(u"%1: status %2, opacity %3"_s.arg(picture->url().path())
                                         .arg(int(picture->status()))
                                         .arg(picture->imageOpacity()));
            }
        });

        home->setParentItem(window.contentItem());
        home->setSize(window.size());
        QTRY_COMPARE_WITH_TIMEOUT(prepared.count(), 1, 120000);
        QVERIFY2(unsettled.isEmpty(), qPrintable(unsettled.join(u"; "_s)));
        QCOMPARE(pending, 0);
        home.reset();
    }
};

QTEST_MAIN(TestHomePreparation)
#include "tst_homepreparation.moc"
