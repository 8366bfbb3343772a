// The title page's play road against the fake catalogue and Webshare at a fixed latency, with the
// real keychain and real libVLC: (1) Play pressed to the stream sheet filled on screen, beside the
// catalogue's own answer time for the stream list (its latency plus a bare loopback GET of the same
// answer); (2) a stream pressed to its first picture on screen, beside the Webshare link's own
// answer time (latency plus a bare loopback POST) plus libVLC's own play-to-first-picture on the same
// link. Aim for both: within 1.2 x the floor plus one frame (16.7 ms).
// TAVIO_BENCH_DETAIL_ROUNDS sets the rounds (default 7), TAVIO_BENCH_DETAIL_LATENCY_MS the latency
// (default 100).
#include "Tavio_tvOS/core/Route.h"
#include "Tavio_tvOS/detail/ShowDetailViewModel.h"
#include "Tavio_tvOS/player/LibVLCMediaPlayer.h"
#include "Tavio_tvOS/player/VLCPlayerScreenViewModel.h"
#include "platform/testing/Recorder.h"
#include "tests/WSKit/WebshareFixture.h"
#include "tests/detail/DetailFixture.h"
#include "tests/fakes/FakeCatalogue.h"
#include "tests/fakes/FakeWebshare.h"
#include "tests/fakes/ServerThread.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QVideoSink>

#include <vlc/vlc.h>

#include <algorithm>
#include <atomic>
#include <memory>

Q_IMPORT_QML_PLUGIN(TavioPlugin)

using namespace tavio;
using fakes::FakeCatalogue;
using platform::testing::Recorder;

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

int envInt(const char *name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

double ms(const QElapsedTimer &timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

MirelKit::VxShow fixtureTitle(const char *id) {
    const QJsonArray data =
        QJsonDocument::fromJson(FakeCatalogue::fixture(QStringLiteral("titles.json"))).object()[u"data"].toArray();
    for (const auto &value : data) {
        if (value.toObject()[u"_id"].toString() == QLatin1String(id)) {
            auto media = platform::decodeJson<MirelKit::VxMedia>(QJsonDocument(value.toObject()).toJson());
            if (media.ok())
                return MirelKit::VxShow(media.value());
        }
    }
    qFatal("no fixture title %s", id);
}

// Milliseconds for one loopback request and its whole answer; the body goes to `body` when given.
double timedRequest(QNetworkAccessManager &network, const QUrl &url, const QByteArray &post = {},
                    QByteArray *body = nullptr) {
    QNetworkRequest request(url);
    QElapsedTimer timer;
    timer.start();
    QNetworkReply *reply = nullptr;
    if (post.isNull()) {
        reply = network.get(request);
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = network.post(request, post);
    }
    while (!reply->isFinished() && timer.elapsed() < 10000)
        QTest::qWait(0);
    const double took = ms(timer);
    if (body)
        *body = reply->readAll();
    reply->deleteLater();
    return reply->error() == QNetworkReply::NoError ? took : -1;
}

// libVLC alone: milliseconds from play to the first picture handed to a memory video output.
struct FirstPicture {
    std::atomic<qint64> at{-1};
    QElapsedTimer timer;
    QByteArray pixels = QByteArray(320 * 240 * 4, '\0');
};

double libvlcFirstPicture(libvlc_instance_t *instance, const QUrl &url) {
    FirstPicture state;
    libvlc_media_t *media = libvlc_media_new_location(instance, url.toEncoded().constData());
    libvlc_media_player_t *player = libvlc_media_player_new_from_media(media);
    libvlc_media_release(media);
    libvlc_video_set_callbacks(
        player,
        [](void *opaque, void **planes) -> void * {
            *planes = static_cast<FirstPicture *>(opaque)->pixels.data();
            return nullptr;
        },
        nullptr,
        [](void *opaque, void *) {
            auto *s = static_cast<FirstPicture *>(opaque);
            qint64 none = -1;
            s->at.compare_exchange_strong(none, s->timer.nsecsElapsed());
        },
        &state);
    libvlc_video_set_format(player, "RV32", 320, 240, 320 * 4);
    state.timer.start();
    libvlc_media_player_play(player);
    while (state.at.load() < 0 && state.timer.elapsed() < 10000)
        QTest::qWait(1);
    libvlc_media_player_stop(player);
    libvlc_media_player_release(player);
    return state.at.load() < 0 ? -1 : double(state.at.load()) / 1e6;
}

} // namespace

class BenchDetail : public QObject {
    Q_OBJECT

    fakes::ServerThread m_server;
    std::unique_ptr<FakeCatalogue> m_catalogue;
    std::unique_ptr<fakes::FakeWebshare> m_webshare;
    detailtest::AppEnv m_env;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_stack;

    bool openTitle(const char *id) {
        m_stack.reset();
        std::unique_ptr<RoutedScreen> screen = RouteFactory::view(Route::movieDetail(fixtureTitle(id), m_env.appData));
        if (!screen)
            return false;
        QQmlComponent component(m_engine.get());
        component.setData("import Tavio\nNavigationStack {}\n", QUrl(QStringLiteral("qrc:/detail-bench/Tab.qml")));
        QQmlEngine::setObjectOwnership(screen.get(), QQmlEngine::JavaScriptOwnership);
        m_stack.reset(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{QStringLiteral("root"), QVariant::fromValue(screen.release())}})));
        if (!m_stack)
            return false;
        m_stack->setParentItem(m_window->contentItem());
        m_stack->setSize(m_window->size());
        m_stack->forceActiveFocus();
        return QTest::qWaitFor([&] { return item("playButton") && item("playButton")->hasActiveFocus(); }, 10000);
    }
    // Through both the object and the item trees: the sheet and the covers are popups on the overlay.
    QObject *object(const char *name) const {
        QList<QObject *> queue{m_stack.get(), m_window->contentItem()};
        QSet<QObject *> seen;
        while (!queue.isEmpty()) {
            QObject *o = queue.takeFirst();
            if (!o || seen.contains(o))
                continue;
            seen.insert(o);
            if (o->objectName() == QLatin1String(name))
                return o;
            queue.append(o->children());
            if (auto *i = qobject_cast<QQuickItem *>(o)) {
                for (QQuickItem *child : i->childItems())
                    queue.append(child);
            }
        }
        return nullptr;
    }
    QQuickItem *item(const char *name) const { return qobject_cast<QQuickItem *>(object(name)); }
    bool opened(const char *popup) const {
        const QObject *o = object(popup);
        return o && o->property("opened").toBool();
    }
    QVideoSink *sink() const {
        QObject *cover = object("playerCover");
        if (!cover || !cover->property("opened").toBool())
            return nullptr;
        auto *model = qobject_cast<VLCPlayerScreenViewModel *>(cover->property("screenModel").value<QObject *>());
        return model ? model->control()->player()->drawable() : nullptr;
    }
    void press(Qt::Key key) {
        if (!m_window->isActive()) {
            m_window->requestActivate();
            if (!QTest::qWaitForWindowActive(m_window.get()))
                qWarning("the window is not active");
        }
        QTest::keyClick(m_window.get(), key);
    }

private Q_SLOTS:
    void initTestCase() {
        LibVLCMediaPlayer::setInstanceArguments({QStringLiteral("--aout=dummy")});
        QVERIFY(m_server.isListening());
        fakes::FakeService &service = m_server.service();
        m_catalogue = std::make_unique<FakeCatalogue>(service);
        m_catalogue->setStreamIdent(QStringLiteral("clip"));
        m_webshare = std::make_unique<fakes::FakeWebshare>(service);
        m_webshare->addAccount({wstest::kName, wstest::kEmail, QStringLiteral("Ab3.xY/9"), wstest::kHash});
        QFile clip(QStringLiteral(TAVIO_BENCH_MEDIA_DIR "/clip-5s.mp4"));
        QVERIFY(clip.open(QIODevice::ReadOnly));
        m_webshare->addFile(QStringLiteral("clip"), QStringLiteral("clip.mp4"), clip.readAll());
        m_env.start(m_server.baseUrl());
        platform::Config::setForTesting(QStringLiteral("services/webshare"), m_server.baseUrl().toString());
        platform::Config::setForTesting(QStringLiteral("services/csfd"), m_server.baseUrl().toString());
        Recorder<bool> login(m_env.appData->webshare->connect(wstest::kName, wstest::kPassword, true));
        QVERIFY(login.wait(10000));
        QCOMPARE(login.values(), QList<bool>{true});

        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1920, 1080);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), 20000));
        m_window->requestActivate();
    }
    void cleanupTestCase() {
        m_stack.reset();
        m_window.reset();
        m_engine.reset();
    }

    void playRoad() {
        const int rounds = envInt("TAVIO_BENCH_DETAIL_ROUNDS", 7);
        const int latency = envInt("TAVIO_BENCH_DETAIL_LATENCY_MS", 100);
        fakes::FakeService &service = m_server.service();
        QNetworkAccessManager network;

        // The fakes' own answers, bare and then at the fixed latency.
        const QByteArray streamsPath = "/api/media/" + QByteArray(FakeCatalogue::kKolja) + "/streams";
        QByteArray streams;
        QVERIFY(timedRequest(network, service.url(QString::fromLatin1(streamsPath)), {}, &streams) >= 0); // warm-up
        QList<double> bareStreams;
        for (int i = 0; i < rounds; ++i)
            bareStreams.append(timedRequest(network, service.url(QString::fromLatin1(streamsPath))));
        service.route("GET", streamsPath, fakes::Reply::withBody(streams).delayed(latency));

        const QString link = m_webshare->linkFor(QStringLiteral("clip"));
        const fakes::Reply linkReply = fakes::FakeWebshare::xmlReply(
            {{QStringLiteral("status"), QStringLiteral("OK")}, {QStringLiteral("link"), link}});
        m_webshare->script(fakes::FakeWebshare::kFileLink, linkReply);
        const QUrl linkUrl = service.url(QString::fromLatin1(fakes::FakeWebshare::kFileLink));
        QList<double> bareLink;
        for (int i = 0; i < rounds; ++i)
            bareLink.append(timedRequest(network, linkUrl, QByteArrayLiteral("ident=clip&download_type=video_stream")));
        fakes::Reply delayedLink = linkReply;
        m_webshare->script(fakes::FakeWebshare::kFileLink, delayedLink.delayed(latency));
        QVERIFY(!bareStreams.contains(-1) && !bareLink.contains(-1));

        // libVLC alone on the same link, its instance made beforehand as the app's is.
        QList<double> vlcAlone;
        {
            const char *arguments[] = {"--no-xlib", "--quiet", "--aout=dummy"};
            libvlc_instance_t *instance = libvlc_new(3, arguments);
            QVERIFY(instance);
            libvlcFirstPicture(instance, QUrl(link)); // warm-up: plugins and caches
            for (int i = 0; i < rounds; ++i)
                vlcAlone.append(libvlcFirstPicture(instance, QUrl(link)));
            libvlc_release(instance);
        }
        QVERIFY(!vlcAlone.contains(-1));

        QList<double> toSheet, toPicture, toSink;
        int streamRequests = 0, linkRequests = 0;
        for (int round = -1; round < rounds; ++round) { // round -1 warms up
            m_env.history().deleteAll();                // every round starts without a record: no resume
            QVERIFY(openTitle(FakeCatalogue::kKolja));
            QTest::qWait(300); // the page's own loads settle

            const int streamHits = service.hits(streamsPath);
            double sheetAt = -1;
            QElapsedTimer timer;
            QMetaObject::Connection swapped = connect(m_window.get(), &QQuickWindow::frameSwapped, this, [&] {
                if (sheetAt < 0 && opened("streamSheet")) {
                    QQuickItem *first = item("stream0");
                    if (first && first->isVisible() && first->hasActiveFocus())
                        sheetAt = ms(timer);
                }
            });
            timer.start();
            press(Qt::Key_Return);
            while (sheetAt < 0 && timer.elapsed() < 10000)
                QTest::qWait(1);
            disconnect(swapped);
            QVERIFY2(sheetAt >= 0, "the stream sheet did not fill");

            const int linkHits = service.hits(fakes::FakeWebshare::kFileLink);
            double setAt = -1;
            double drawnAt = -1;
            swapped = connect(m_window.get(), &QQuickWindow::frameSwapped, this, [&] {
                if (setAt >= 0 && drawnAt < 0)
                    drawnAt = ms(timer);
            });
            timer.start();
            press(Qt::Key_Return);
            while (drawnAt < 0 && timer.elapsed() < 15000) {
                QTest::qWait(1);
                if (setAt < 0) {
                    const QVideoSink *s = sink();
                    if (s && s->videoFrame().isValid())
                        setAt = ms(timer);
                }
            }
            disconnect(swapped);
            QVERIFY2(drawnAt >= 0, "no picture");
            if (round >= 0) {
                toSheet.append(sheetAt);
                toPicture.append(drawnAt);
                toSink.append(setAt);
                streamRequests += service.hits(streamsPath) - streamHits;
                linkRequests += service.hits(fakes::FakeWebshare::kFileLink) - linkHits;
            }
            press(Qt::Key_Escape); // Menu: stop
            QVERIFY(QTest::qWaitFor([&] { return !opened("playerCover"); }, 15000));
        }

        const double sheetFloor = latency + median(bareStreams);
        const double pictureFloor = latency + median(bareLink) + median(vlcAlone);
        const double sheet = median(toSheet);
        const double picture = median(toPicture);
        qInfo().noquote() << QStringLiteral("latency %1 ms, median of %2 rounds; stream-list requests %3, link "
                                            "requests %4 in the timed spans")
                                 .arg(latency)
                                 .arg(rounds)
                                 .arg(streamRequests)
                                 .arg(linkRequests);
        qInfo().noquote() << QStringLiteral("Play -> sheet filled on screen %1 ms; floor %2 ms (latency + bare "
                                            "GET %3 ms); ratio %4, aim <= 1.2 x floor + 1 frame = %5 ms: %6")
                                 .arg(sheet, 0, 'f', 1)
                                 .arg(sheetFloor, 0, 'f', 1)
                                 .arg(median(bareStreams), 0, 'f', 1)
                                 .arg(sheet / sheetFloor, 0, 'f', 2)
                                 .arg(1.2 * sheetFloor + kFrameMs, 0, 'f', 1)
                                 .arg(sheet <= 1.2 * sheetFloor + kFrameMs ? "met" : "missed");
        qInfo().noquote() << QStringLiteral("stream -> first picture on screen %1 ms (in the sink %2 ms); floor "
                                            "%3 ms (latency + bare link POST %4 ms + libVLC play -> first "
                                            "picture %5 ms); ratio %6, aim <= %7 ms: %8")
                                 .arg(picture, 0, 'f', 1)
                                 .arg(median(toSink), 0, 'f', 1)
                                 .arg(pictureFloor, 0, 'f', 1)
                                 .arg(median(bareLink), 0, 'f', 1)
                                 .arg(median(vlcAlone), 0, 'f', 1)
                                 .arg(picture / pictureFloor, 0, 'f', 2)
                                 .arg(1.2 * pictureFloor + kFrameMs, 0, 'f', 1)
                                 .arg(picture <= 1.2 * pictureFloor + kFrameMs ? "met" : "missed");
    }
};

QTEST_MAIN(BenchDetail)
#include "bench_detail.moc"
