// The title page by remote alone, on a tab's navigation stack, against the fake catalogue, ČSFD and
// Webshare (on a server thread of their own), a real watch-history file, the real keychain and real
// libVLC: the focus walk through the page's rows, the episode menu, the trailer cover, a related
// title's page opened from its card, and the play road card → Play → stream sheet → stream → player
// → saved progress → resume. Screenshots of a movie and a TV show page go to the build folder's
// test-output/detail/.
#include "DetailFixture.h"
#include "Tavio_tvOS/core/Route.h"
#include "Tavio_tvOS/detail/ShowDetailViewModel.h"
#include "Tavio_tvOS/detail/TVShowSectionsViewModel.h"
#include "Tavio_tvOS/player/LibVLCMediaPlayer.h"
#include "Tavio_tvOS/views/ShowItem.h"
#include "TitlePageWindow.h"
#include "platform/testing/Recorder.h"
#include "tests/WSKit/WebshareFixture.h"
#include "tests/fakes/FakeCSFD.h"
#include "tests/fakes/FakeCatalogue.h"
#include "tests/fakes/FakeWebshare.h"
#include "tests/fakes/ServerThread.h"

#include <QDir>
#include <QFile>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(TavioPlugin)

using namespace tavio;
using fakes::FakeCatalogue;
using platform::testing::Recorder;

class TestDetailScreen : public QObject {
    Q_OBJECT

    fakes::ServerThread m_server;
    std::unique_ptr<FakeCatalogue> m_catalogue;
    std::unique_ptr<fakes::FakeCSFD> m_csfd;
    std::unique_ptr<fakes::FakeWebshare> m_webshare;
    detailtest::AppEnv m_env;
    detailtest::TitlePageWindow m_ui;
    QPointer<ShowDetailViewModel> m_page;

    QQuickWindow *window() const { return m_ui.window(); }
    QObject *object(const char *name) const { return m_ui.object(name); }
    QQuickItem *item(const char *name) const { return m_ui.item(name); }
    bool opened(const char *popup) const { return m_ui.opened(popup); }
    int depth() const { return m_ui.stack()->property("depth").toInt(); }

    // A tab's navigation stack whose root is the title page of `id`.
    void openTitle(const char *id) {
        m_ui.close();
        std::unique_ptr<RoutedScreen> screen =
            RouteFactory::view(Route::movieDetail(detailtest::fixtureTitle(id), m_env.appData));
        QVERIFY(screen);
        QCOMPARE(screen->source(), RouteFactory::page(QStringLiteral("ShowDetailScreenView")));
        m_page = qobject_cast<ShowDetailViewModel *>(screen->viewModel());
        QVERIFY(m_page);
        QVERIFY(m_ui.open(std::move(screen)));
        QTRY_VERIFY(item("playButton"));
        QTRY_VERIFY(item("playButton")->hasActiveFocus());
    }
    // The focus is on something inside the named part of the page.
    bool focusIn(const char *name) const {
        const QQuickItem *scope = item(name);
        for (const QQuickItem *i = window()->activeFocusItem(); scope && i; i = i->parentItem()) {
            if (i == scope)
                return true;
        }
        return false;
    }
    void press(Qt::Key key) {
        QVERIFY2(m_ui.press(key), "the window did not become active");
        QVERIFY2(window()->activeFocusItem(), "the focus was lost");
    }
    void shot(const QString &name) {
        const QString dir = QStringLiteral(TAVIO_BINARY_DIR "/test-output/detail");
        QDir().mkpath(dir);
        QTest::qWait(400); // scroll and fade animations
        QVERIFY(window()->grabWindow().save(dir + QLatin1Char('/') + name));
    }
    VLCMediaPlayer *player() const { return m_ui.player(); }
    // Play on the header, the first stream of the sheet, and the player until it plays.
    void playFromHeader() {
        QVERIFY(item("playButton")->hasActiveFocus());
        press(Qt::Key_Return);
        QTRY_VERIFY(opened("streamSheet"));
        QTRY_VERIFY_WITH_TIMEOUT(item("stream0") && item("stream0")->hasActiveFocus(), 10000);
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(player() && player()->isPlaying(), 20000);
        QVERIFY(!opened("streamSheet"));
    }

private slots:
    void initTestCase() {
        LibVLCMediaPlayer::setInstanceArguments({QStringLiteral("--aout=dummy")});
        QVERIFY(m_server.isListening());
        fakes::FakeService &service = m_server.service();
        m_catalogue = std::make_unique<FakeCatalogue>(service);
        m_catalogue->setStreamIdent(QStringLiteral("clip"));
        m_csfd = std::make_unique<fakes::FakeCSFD>(service);
        m_webshare = std::make_unique<fakes::FakeWebshare>(service);
        m_webshare->addAccount({wstest::kName, wstest::kEmail, QStringLiteral("Ab3.xY/9"), wstest::kHash});
        QFile clip(qEnvironmentVariable("TAVIO_TEST_MEDIA_DIR") + QStringLiteral("/clip-10min.mp4"));
        QVERIFY(clip.open(QIODevice::ReadOnly));
        m_webshare->addFile(QStringLiteral("clip"), QStringLiteral("clip.mp4"), clip.readAll());
        QVERIFY(service.serveFileFrom("/range/18.mp4",
                                      qEnvironmentVariable("TAVIO_TEST_MEDIA_DIR") + QStringLiteral("/clip-5s.mp4")));
        m_env.start(m_server.baseUrl());
        platform::Config::setForTesting(QStringLiteral("services/webshare"), m_server.baseUrl().toString());
        platform::Config::setForTesting(QStringLiteral("services/csfd"), m_server.baseUrl().toString());
        platform::Config::setForTesting(QStringLiteral("trailer/extractor"),
                                        QStringLiteral(TAVIO_TEST_DATA_DIR "/fake-yt-dlp"));
        qputenv("TAVIO_FAKE_YTDLP_MEDIA", m_server.baseUrl().toString().toUtf8());
        Recorder<bool> login(m_env.appData->webshare->connect(wstest::kName, wstest::kPassword, true));
        QVERIFY(login.wait(10000));
        QCOMPARE(login.values(), QList<bool>{true});

        QVERIFY(m_ui.show());
    }
    void init() { m_env.openHistory(); }
    void cleanup() { m_ui.close(); }
    void cleanupTestCase() { m_ui.reset(); }

    // A movie: Play and trailer in the header, then cast and related rows; Up/Down walk the rows
    // and each row remembers its card; the trailer plays over everything and Menu closes it.
    void moviePageByRemote() {
        openTitle(FakeCatalogue::kPelisky);
        QTRY_VERIFY(m_page->hasPlayItem());
        QTRY_VERIFY_WITH_TIMEOUT(item("related")->property("canTakeFocus").toBool(), 10000);
        shot(QStringLiteral("detail-movie.png"));
        // The info panel's last line is on screen, above the window's foot.
        const QQuickItem *genres = item("genres");
        QVERIFY(genres && genres->isVisible());
        QVERIFY(genres->mapToScene(QPointF(0, genres->height())).y() <= window()->height());

        press(Qt::Key_Right);
        QVERIFY(item("trailerButton")->hasActiveFocus());
        press(Qt::Key_Down);
        QVERIFY(focusIn("casts"));
        press(Qt::Key_Right);
        press(Qt::Key_Right);
        const QQuickItem *cast = window()->activeFocusItem();
        press(Qt::Key_Down);
        QVERIFY(focusIn("related"));
        shot(QStringLiteral("detail-movie-related.png"));
        press(Qt::Key_Down); // the last row: the focus stays
        QVERIFY(focusIn("related"));
        press(Qt::Key_Up);
        QCOMPARE(window()->activeFocusItem(), cast);
        press(Qt::Key_Up);
        QVERIFY(focusIn("header"));
        QTRY_COMPARE(item("detailPage")->property("contentY").toReal(), 0.0);

        // The trailer: the lookup hands its stream to the trailer route; Menu ends it.
        if (!item("trailerButton")->hasActiveFocus())
            press(Qt::Key_Right);
        QVERIFY(item("trailerButton")->hasActiveFocus());
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(opened("trailerCover"), 15000);
        press(Qt::Key_Escape);
        QTRY_VERIFY(!opened("trailerCover"));
        QTRY_VERIFY(item("trailerButton")->hasActiveFocus());
    }

    // Select on a related title's card opens that title's page on the same stack, once; Menu comes
    // back to the card.
    void relatedCardOpensItsTitle() {
        openTitle(FakeCatalogue::kPelisky);
        QTRY_VERIFY_WITH_TIMEOUT(item("related")->property("canTakeFocus").toBool(), 10000);
        for (int i = 0; i < 4 && !focusIn("related"); ++i)
            press(Qt::Key_Down);
        QVERIFY(focusIn("related"));
        press(Qt::Key_Right); // the second card, where there is one
        QQuickItem *card = window()->activeFocusItem();
        const int index = item("relatedStrip")->property("currentIndex").toInt();
        QVERIFY(index >= 0);
        const QString related = m_page->relatedShowItems().at(index).value<ShowItem>().id();
        QCOMPARE(depth(), 1);

        press(Qt::Key_Return);
        // The focus moves onto the new page, whose model is the related title's.
        auto focusedTitle = [this]() -> QString {
            for (QQuickItem *i = window()->activeFocusItem(); i; i = i->parentItem()) {
                if (auto *page = qobject_cast<ShowDetailViewModel *>(i->property("viewModel").value<QObject *>()))
                    return page->showId();
            }
            return {};
        };
        QTRY_COMPARE(focusedTitle(), related);
        QCOMPARE(depth(), 2);
        shot(QStringLiteral("detail-related-opened.png"));
        QCOMPARE(depth(), 2); // not opened twice

        press(Qt::Key_Escape);
        QCOMPARE(depth(), 1);
        QTRY_COMPARE(window()->activeFocusItem(), card);
    }

    // A TV show: the episodes of the chosen season above the seasons; the episode menu marks an
    // episode watched and gives the focus back to its card; another season brings its episodes.
    void tvShowPageByRemote() {
        openTitle(FakeCatalogue::kArabela);
        QTRY_VERIFY_WITH_TIMEOUT(item("episodesSection") && item("episodesSection")->property("canTakeFocus").toBool(),
                                 10000);
        QTRY_VERIFY(m_page->hasPlayItem()); // S1E1 without history
        press(Qt::Key_Down);
        QVERIFY(focusIn("episodesSection"));
        shot(QStringLiteral("detail-tvshow.png"));

        press(Qt::Key_Right);
        QQuickItem *card = window()->activeFocusItem();
        QQuickItem *episode = card->parentItem();  // the card's EpisodeView
        QTest::keyPress(window(), Qt::Key_Return); // held: the menu
        QTRY_VERIFY(episode->property("menuOpen").toBool());
        QTest::keyRelease(window(), Qt::Key_Return);
        QVERIFY(window()->activeFocusItem() != card);
        shot(QStringLiteral("detail-episode-menu.png"));
        press(Qt::Key_Return); // "Select as watched", the first entry without a record
        QTRY_COMPARE(window()->activeFocusItem(), card);
        const auto record = m_env.history().fetchShow(QString::fromLatin1(FakeCatalogue::kArabela)).value();
        QVERIFY(record);
        QCOMPARE(record->seasons().size(), 1);
        QCOMPARE(record->seasons().first()->episodes().first()->progress(), 1.0f);

        press(Qt::Key_Down);
        QVERIFY(focusIn("seasonsSection"));
        press(Qt::Key_Right);
        press(Qt::Key_Right);
        const int picked = item("seasonsStrip")->property("currentIndex").toInt();
        QVERIFY(picked > 0);
        const QString season = m_page->sectionsViewModel()->seasons().at(picked).id();
        press(Qt::Key_Return);
        QTRY_COMPARE(m_page->sectionsViewModel()->selectedSeason()->id(), season);
        // The row now shows the episodes of the season picked (or none for a season without any).
        QTRY_VERIFY(m_page->sectionsViewModel()->episodes().isEmpty() ||
                    m_page->sectionsViewModel()->episodes().first().id() !=
                        QLatin1String(FakeCatalogue::kArabelaEpisode1));
        QVERIFY(focusIn("seasonsSection"));
        // Up: the episodes row, or past it to the header when the season has no episodes.
        press(Qt::Key_Up);
        if (!m_page->sectionsViewModel()->episodes().isEmpty()) {
            QVERIFY(focusIn("episodesSection"));
            press(Qt::Key_Up);
        }
        QVERIFY(focusIn("header"));
    }

    // Select held on Play: its press opens the stream sheet; the key's repeats (presses with no
    // repeat flag, as a busy X server sends them) and its release choose no stream.
    void heldSelectOnPlayChoosesNoStream() {
        openTitle(FakeCatalogue::kKolja);
        QTRY_VERIFY(m_page->hasPlayItem());
        QTest::keyPress(window(), Qt::Key_Return);
        QTRY_VERIFY(opened("streamSheet"));
        QTRY_VERIFY_WITH_TIMEOUT(item("stream0") && item("stream0")->hasActiveFocus(), 10000);
        for (int i = 0; i < 5; ++i) {
            QTest::qWait(40);
            QTest::keyPress(window(), Qt::Key_Return);
        }
        QTest::keyRelease(window(), Qt::Key_Return);
        QTest::qWait(500);
        QVERIFY(opened("streamSheet"));
        QVERIFY(!opened("playerCover"));
        QVERIFY(item("stream0")->hasActiveFocus());
        press(Qt::Key_Escape);
        QTRY_VERIFY(!opened("streamSheet"));
        QTRY_VERIFY(item("playButton")->hasActiveFocus());
    }

    // The play road end to end: the stream's Webshare link plays in libVLC, Menu stops it, the
    // progress is written once, the Play button resumes, and a second playback starts there.
    void playRoadSavesAndResumes() {
        openTitle(FakeCatalogue::kKolja);
        QTRY_VERIFY(m_page->hasPlayItem());
        playFromHeader();
        QTRY_VERIFY_WITH_TIMEOUT(player()->time().numericValue() > 3000, 20000);
        press(Qt::Key_Escape); // Menu: stop
        QTRY_VERIFY_WITH_TIMEOUT(!opened("playerCover"), 15000);
        QTRY_VERIFY(item("playButton")->hasActiveFocus());

        const auto record = m_env.history().fetchShow(QString::fromLatin1(FakeCatalogue::kKolja)).value();
        QVERIFY(record);
        const float saved = record->progress();
        QVERIFY2(saved > 0.004f && saved < 0.05f, qPrintable(QString::number(saved))); // a few s of 600 s
        QVERIFY(record->time() >= 3000);
        QCOMPARE(m_page->modal(), ShowDetailViewModel::None);

        playFromHeader(); // the Play item now carries the record
        QTRY_VERIFY_WITH_TIMEOUT(player()->position() >= saved - 0.002f, 20000);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!opened("playerCover"), 15000);
        QTRY_VERIFY(m_env.history().fetchShow(QString::fromLatin1(FakeCatalogue::kKolja)).value()->progress() >= saved);
    }
};

QTEST_MAIN(TestDetailScreen)
#include "tst_detailscreen.moc"
