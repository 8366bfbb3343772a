// The title page by remote alone, on a tab's navigation stack, against the fake catalogue, ČSFD and
// Webshare (on a server thread of their own), a real watch-history file, the real keychain and real
// libVLC: the focus walk through the page's rows (always shown, whole, inside the screen's safe area),
// the first focus of a title with nothing to play, the episode menu, the trailer cover and its error,
// Menu while the trailer is looked up, a stream or another tab chosen meanwhile, the title in place
// of a logo that fails, a related title's page opened from its card, and the play road card → Play →
// stream sheet → stream → player → saved progress → resume, a cast card opening its wall, a trailer
// lookup left running by a notice on its own or another window in front, and a row and a stream
// list the mouse wheel does not move. A season shorter than the place of the episode left keeps
// the focus on an episode. Screenshots of a movie and a TV show page go to the build folder's
// test-output/detail/. A description cut short is read whole, to its last line, in its sheet.
#include "DetailFixture.h"
#include "HeldExtractor.h"
#include "Tavio_tvOS/browse/TabBarScreenViewModel.h"
#include "Tavio_tvOS/core/Log.h"
#include "Tavio_tvOS/core/Route.h"
#include "Tavio_tvOS/core/TabBarItem.h"
#include "Tavio_tvOS/core/Texts.h"
#include "Tavio_tvOS/detail/FanartInfoPanelModel.h"
#include "Tavio_tvOS/detail/ShowDetailViewModel.h"
#include "Tavio_tvOS/detail/TVShowSectionsViewModel.h"
#include "Tavio_tvOS/player/LibVLCMediaPlayer.h"
#include "Tavio_tvOS/player/VLCInstance.h"
#include "Tavio_tvOS/views/ShowItem.h"
#include "TitlePageWindow.h"
#include "platform/ChildProcess.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/RoundTrip.h"
#include "tests/WSKit/WebshareFixture.h"
#include "tests/fakes/FakeCSFD.h"
#include "tests/fakes/FakeCatalogue.h"
#include "tests/fakes/FakeImages.h"
#include "tests/fakes/FakeWebshare.h"
#include "tests/fakes/ServerThread.h"
#include "tests/player/HostileLinks.h"
#include "tests/tools/Patience.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <memory>
#include <optional>

#include <unistd.h>
#include <xcb/xcb.h>

Q_IMPORT_QML_PLUGIN(TavioPlugin)

using namespace tavio;
using fakes::FakeCatalogue;
using platform::testing::Recorder;
using namespace Qt::StringLiterals;
using tavio::test::kPatienceMs;

namespace {

// A window of another X client, as another program's would be: mapped over the display and given
// the keyboard focus, it leaves the app with no focused window at all.
class OtherProgramWindow {
public:
    OtherProgramWindow() : m_connection(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 320, 240, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(m_connection, m_window);
    }
    ~OtherProgramWindow() {
        if (m_window)
            xcb_destroy_window(m_connection, m_window);
        xcb_disconnect(m_connection);
    }
    OtherProgramWindow(const OtherProgramWindow &) = delete;
    OtherProgramWindow &operator=(const OtherProgramWindow &) = delete;

    // Goes, and the focus goes back to `window`, as the desktop gives it back.
    bool closeTo(WId window) {
        if (!m_window)
            return false;
        xcb_destroy_window(m_connection, std::exchange(m_window, 0));
        xcb_generic_error_t *error =
            xcb_request_check(m_connection, xcb_set_input_focus_checked(m_connection, XCB_INPUT_FOCUS_PARENT,
                                                                        xcb_window_t(window), XCB_CURRENT_TIME));
        free(error);
        return !error;
    }
    // Takes the keyboard focus from whatever window has it; false when the X server refused.
    bool takeFocus() {
        if (!m_window)
            return false;
        xcb_generic_error_t *error =
            xcb_request_check(m_connection, xcb_set_input_focus_checked(m_connection, XCB_INPUT_FOCUS_PARENT, m_window,
                                                                        XCB_CURRENT_TIME));
        free(error);
        return !error;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_window = 0;
};

} // namespace

class TestDetailScreen : public QObject {
    Q_OBJECT

    fakes::ServerThread m_server;
    std::unique_ptr<FakeCatalogue> m_catalogue;
    std::unique_ptr<fakes::FakeCSFD> m_csfd;
    std::unique_ptr<fakes::FakeWebshare> m_webshare;
    std::unique_ptr<fakes::FakeImages> m_images;
    detailtest::AppEnv m_env;
    detailtest::TitlePageWindow m_ui;
    QPointer<ShowDetailViewModel> m_page;

    QQuickWindow *window() const { return m_ui.window(); }
    QObject *object(const char *name) const { return m_ui.object(name); }
    QQuickItem *item(const char *name) const { return m_ui.item(name); }
    bool opened(const char *popup) const { return m_ui.opened(popup); }
    int depth() const { return m_ui.stack()->property("depth").toInt(); }

    // A tab's navigation stack whose root is the title page of `title`; with `above`, the page is
    // opened over an empty root page instead, as from the home rows.
    void openPage(const MirelKit::VxShow &title, bool above = false) {
        m_ui.close();
        std::unique_ptr<RoutedScreen> screen = RouteFactory::view(Route::movieDetail(title, m_env.appData));
        QVERIFY(screen);
        QCOMPARE(screen->source(), RouteFactory::page(QStringLiteral("ShowDetailScreenView")));
        m_page = qobject_cast<ShowDetailViewModel *>(screen->viewModel());
        QVERIFY(m_page);
        QVERIFY(above ? m_ui.openAbove(std::move(screen)) : m_ui.open(std::move(screen)));
        QTRY_VERIFY_WITH_TIMEOUT(item("playButton"), kPatienceMs);
        QCOMPARE(depth(), above ? 2 : 1);
    }
    // The page of a fixture title, with the focus on Play, once there is something to play (until
    // then the page puts its first focus elsewhere).
    void openTitle(const char *id) {
        openPage(detailtest::fixtureTitle(id));
        QTRY_VERIFY_WITH_TIMEOUT(playFocused(), 10000);
    }
    // The page of a fixture title whose trailer the held extractor looks up as `hold`, with the
    // focus moved from Play to the trailer button.
    void openAtTheTrailerButton(const char *id, const QString &hold, bool above = false) {
        openPage(detailtest::fixtureTitle(id, [hold](QJsonObject &source) { source[u"videos"] = trailerVideo(hold); }),
                 above);
        QTRY_VERIFY_WITH_TIMEOUT(playFocused(), 10000);
        QVERIFY(moved(Qt::Key_Right, "trailer"));
    }
    // The focus is on the Play button itself, which can be pressed.
    bool playFocused() const {
        return item("playButton")->property("canTakeFocus").toBool() && focusIn("playButton") &&
               window()->activeFocusItem() != item("playButton");
    }

    // A title's videos: one YouTube trailer of that id.
    static QJsonArray trailerVideo(const QString &id) {
        return {QJsonObject{{u"type"_s, u"trailer"_s}, {u"url"_s, u"www.youtube.com/watch?v="_s + id}}};
    }
    // Where an item is drawn, scaled as it is, in the window.
    static QRectF drawn(const QQuickItem *item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    // The screen's safe area below the tab bar's room.
    static QRectF safeArea() {
        return QRectF(QPointF(80, detailtest::TitlePageWindow::kTabBarHeight), QPointF(1920 - 80, 1080 - 60));
    }
    // The focus, once its lift and the page's scroll have come to rest, shows (every focusable thing
    // lifts), lies whole inside the safe area with its outline, and covers no title of its own; false
    // with the reason logged otherwise. A busy machine can draw a moving strip at one place for a few
    // looks in a row, so a rest that is not yet right is looked at again until the patience runs out.
    bool focusShown(const char *where) const {
        QRectF last;
        int same = 0;
        QString why;
        const bool shown = QTest::qWaitFor(
            [&] {
                QQuickItem *item = window()->activeFocusItem();
                const QRectF now = item ? drawn(item) : QRectF();
                same = now == last ? same + 1 : 0;
                last = now;
                why = !item || same < 3 ? u"the focus does not come to rest"_s : shownFault(item);
                return why.isEmpty();
            },
            kPatienceMs);
        if (!shown)
            qWarning().noquote() << where << u": "_s << why;
        return shown;
    }
    // Why a focused item at rest does not show as it should; empty when it does.
    static QString shownFault(const QQuickItem *item) {
        if (item->scale() <= 1.0)
            return u"the focus does not show on "_s + item->objectName();
        const QRectF box = drawn(item).adjusted(-6, -6, 6, 6); // the outline around it
        if (!safeArea().contains(box))
            return u"the focus at (%1, %2, %3 x %4) leaves the safe area"_s.arg(box.x())
                .arg(box.y())
                .arg(box.width())
                .arg(box.height());
        for (const QQuickItem *sibling : item->parentItem()->childItems()) {
            if ((sibling->objectName() == "seasonTitle"_L1 || sibling->objectName() == "castName"_L1) &&
                box.intersects(drawn(sibling)))
                return u"the focus covers its title"_s;
        }
        return {};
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
    // A key, then the focus shown where it went.
    bool moved(Qt::Key key, const char *where) { return m_ui.press(key) && focusShown(where); }
    void shot(const QString &name) {
        const QString dir = QStringLiteral(TAVIO_BINARY_DIR "/test-output/detail");
        QDir().mkpath(dir);
        QTest::qWait(400); // scroll and fade animations: a picture for the eye, no check waits on it
        QVERIFY(window()->grabWindow().save(dir + QLatin1Char('/') + name));
    }
    VLCMediaPlayer *player() const { return m_ui.player(); }
    // The first navigation stack at or under `item`.
    static QQuickItem *navigationStackIn(QQuickItem *item) {
        if (!item || item->property("isNavigationStack").toBool())
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *stack = navigationStackIn(child))
                return stack;
        }
        return nullptr;
    }
    // The processes this test started that have not been reaped yet: the extractor's children.
    static int childProcesses() {
        int children = 0;
        const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            QFile stat(u"/proc/"_s + entry + u"/stat"_s);
            if (!entry.front().isDigit() || !stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state ppid ...": the name may hold anything, even ") ".
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields.at(1).toLongLong() == ::getpid())
                ++children;
        }
        return children;
    }
    // The fake catalogue answers from `records` (the fixtures without), every stream on the fake
    // Webshare's clip.
    void serveCatalogue(std::optional<fakes::CatalogueRecords> records = std::nullopt) {
        m_catalogue = records ? std::make_unique<FakeCatalogue>(m_server.service(), *records)
                              : std::make_unique<FakeCatalogue>(m_server.service());
        m_catalogue->setStreamIdent(QStringLiteral("clip"));
    }
    // Play on the header, the first stream of the sheet, and the player until it plays.
    void playFromHeader() {
        QVERIFY(item("playButton")->hasActiveFocus());
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(opened("streamSheet"), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(item("stream0") && item("stream0")->hasActiveFocus(), 10000);
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(player() && player()->isPlaying(), 20000);
        QVERIFY(!opened("streamSheet"));
    }

private slots:
    void initTestCase() {
        VLCInstance::setArguments({QStringLiteral("--aout=dummy")});
        // As the app does at its start: what the extractor leaves behind comes to this process.
        QVERIFY(platform::becomeSubreaper());
        QVERIFY(m_server.isListening());
        fakes::FakeService &service = m_server.service();
        serveCatalogue();
        m_csfd = std::make_unique<fakes::FakeCSFD>(service);
        m_webshare = std::make_unique<fakes::FakeWebshare>(service);
        m_images = std::make_unique<fakes::FakeImages>(service);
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
        platform::Config::setForTesting(QStringLiteral("services/youtube"), QStringLiteral("https://www.youtube.com"));
        qputenv("TAVIO_FAKE_YTDLP_MEDIA", m_server.baseUrl().toString().toUtf8());
        Recorder<bool> login(m_env.appData->webshare->connect(wstest::kName, wstest::kPassword, true));
        QVERIFY(login.wait(10000));
        QCOMPARE(login.values(), QList<bool>{true});

        QVERIFY(m_ui.show());
        QVERIFY(m_ui.showActivityOverlay(*m_env.appState));
    }
    void init() { m_env.openHistory(); }
    void cleanup() { m_ui.close(); }
    void cleanupTestCase() { m_ui.reset(); }

    // A movie: Play and trailer in the header, then cast and related rows; Up/Down walk the rows
    // and each row remembers its card; the trailer plays over everything and Menu closes it.
    void moviePageByRemote() {
        openTitle(FakeCatalogue::kPelisky);
        QTRY_VERIFY_WITH_TIMEOUT(m_page->hasPlayItem(), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(item("related")->property("canTakeFocus").toBool(), 10000);
        shot(QStringLiteral("detail-movie.png"));
        // The info panel's last line is on screen, above the window's foot.
        const QQuickItem *genres = item("genres");
        QVERIFY(genres && genres->isVisible());
        QVERIFY(genres->mapToScene(QPointF(0, genres->height())).y() <= window()->height());

        QVERIFY(focusShown("Play"));
        QVERIFY(moved(Qt::Key_Right, "trailer"));
        QVERIFY(item("trailerButton")->hasActiveFocus());
        QVERIFY(moved(Qt::Key_Down, "first cast"));
        QVERIFY(focusIn("casts"));
        QVERIFY(moved(Qt::Key_Right, "second cast"));
        QVERIFY(moved(Qt::Key_Right, "third cast"));
        const QQuickItem *cast = window()->activeFocusItem();
        QVERIFY(moved(Qt::Key_Down, "first related"));
        QVERIFY(focusIn("related"));
        shot(QStringLiteral("detail-movie-related.png"));
        press(Qt::Key_Down); // the last row: the focus stays
        QVERIFY(focusIn("related"));
        press(Qt::Key_Up);
        QCOMPARE(window()->activeFocusItem(), cast);
        press(Qt::Key_Up);
        QVERIFY(focusIn("header"));
        QTRY_COMPARE_WITH_TIMEOUT(item("detailPage")->property("contentY").toReal(), 0.0, kPatienceMs);

        // The trailer: the lookup hands its stream to the trailer route; Menu ends it, and its player
        // (with the media pipeline under it) goes with the cover.
        if (!item("trailerButton")->hasActiveFocus())
            press(Qt::Key_Right);
        QVERIFY(item("trailerButton")->hasActiveFocus());
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(opened("trailerCover"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(item("trailerVideoOutput"), kPatienceMs);
        const QPointer<QObject> trailerPlayer =
            item("trailerVideoOutput")->parentItem()->property("player").value<QObject *>();
        QVERIFY(trailerPlayer);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!opened("trailerCover"), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(item("trailerButton")->hasActiveFocus(), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!trailerPlayer, kPatienceMs);
    }

    // A catalogue that answers the related lookup with twenty thousand titles: the row shows the
    // first hundred, sorted, and handing them to the screen never holds the main thread for long.
    void manyRelatedTitlesKeepTheScreenResponsive() {
        openTitle(FakeCatalogue::kPelisky);
        QTRY_VERIFY_WITH_TIMEOUT(item("related")->property("canTakeFocus").toBool(), 10000);
        QJsonArray records;
        for (int i = 0; i < 20000; ++i)
            records.append(QJsonObject{
                {u"_id"_s, u"many%1"_s.arg(i)},
                {u"_source"_s,
                 QJsonObject{{u"info_labels"_s, QJsonObject{{u"mediatype"_s, u"movie"_s}, {u"year"_s, 2020 - i % 50}}},
                             {u"i18n_info_labels"_s,
                              QJsonArray{QJsonObject{{u"lang"_s, u"en"_s}, {u"title"_s, u"Many %1"_s.arg(i)}}}}}}});
        m_server.service().route(
            "GET", "/api/media/filter/service",
            fakes::Reply::withBody(QJsonDocument(QJsonObject{{u"totalCount"_s, 20000}, {u"data"_s, records}})
                                       .toJson(QJsonDocument::Compact)));
        // The longest wait of a 16 ms timer on the main thread from the lookup until the row is drawn.
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer ticks;
        ticks.setInterval(16);
        connect(&ticks, &QTimer::timeout, this, [&] { longest = std::max(longest, sinceTick.restart()); });
        QSignalSpy drawn(window(), &QQuickWindow::frameSwapped);
        sinceTick.start();
        ticks.start();
        m_page->loadRelated();
        QTRY_COMPARE_WITH_TIMEOUT(m_page->relatedShows().size(), ShowDetailViewModel::kMaxRelatedShows, 30000);
        // Two frames asked for after the row came: the second began after it, whatever the first was.
        // A still scene draws nothing unless asked.
        drawn.clear();
        window()->update();
        QTRY_VERIFY_WITH_TIMEOUT(drawn.size() >= 1, 10000);
        window()->update();
        QTRY_VERIFY_WITH_TIMEOUT(drawn.size() >= 2, 10000);
        ticks.stop();
        serveCatalogue(); // restored for the tests that follow

        QCOMPARE(m_page->relatedShows().first().id(), u"many49"_s); // the oldest of the first hundred
        QCOMPARE(item("relatedStrip")->property("count").toInt(), int(ShowDetailViewModel::kMaxRelatedShows));
        // Twenty thousand cards held it for seconds; a loaded machine's slow frames stay well below.
        QVERIFY2(longest < 1500, qPrintable(u"the main thread was held %1 ms"_s.arg(longest)));
    }

    // A turn of the mouse wheel towards the end of a view that only keys move, over its centre:
    // nothing moves. The view has room to move that way first, or the check could not fail. A view
    // takes a turn's speed from the time since the last turn it saw, so the turn is the first one
    // the view sees; a turn taken starts a flick at once (`moving` as the event returns).
    void verifyWheelMovesNothing(QQuickItem *view, QPoint angle) {
        const char *end = angle.x() < 0 ? "atXEnd" : "atYEnd";
        QTRY_VERIFY2_WITH_TIMEOUT(!view->property(end).toBool(), "the view has no room to move", kPatienceMs);
        const QPointF centre = view->mapToScene(QPointF(view->width() / 2, view->height() / 2));
        QVERIFY(window()->contentItem()->contains(centre));
        const QPointF before(view->property("contentX").toReal(), view->property("contentY").toReal());
        QWheelEvent wheel(centre, window()->mapToGlobal(centre), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(window(), &wheel);
        QVERIFY2(!view->property("moving").toBool(), "the view moves under the wheel");
        QCOMPARE(QPointF(view->property("contentX").toReal(), view->property("contentY").toReal()), before);
    }

    // Only keys move the title page: a turn of the mouse wheel over a row leaves it where it was.
    void aWheelMovesNoRowOfTheTitlePage() {
        openTitle(FakeCatalogue::kPelisky);
        QTRY_VERIFY_WITH_TIMEOUT(item("casts")->property("canTakeFocus").toBool(), 10000);
        QVERIFY(moved(Qt::Key_Down, "first cast")); // the row in sight
        verifyWheelMovesNothing(item("castStrip"), QPoint(-360, 0));
    }

    // Only keys move the stream sheet: a turn of the mouse wheel over a list of streams longer than
    // the sheet leaves it where it was.
    void aWheelMovesNoStreamList() {
        const QJsonArray fixture =
            QJsonDocument::fromJson(FakeCatalogue::fixture(u"streams/%1.json"_s.arg(FakeCatalogue::kPelisky))).array();
        QJsonArray streams;
        for (int i = 0; i < 16; ++i) {
            QJsonObject stream = fixture.at(i % fixture.size()).toObject();
            stream[u"_id"_s] = u"stream%1"_s.arg(i);
            streams.append(stream);
        }
        m_server.service().route("GET", QByteArray("/api/media/") + FakeCatalogue::kKolja + "/streams",
                                 fakes::Reply::withBody(QJsonDocument(streams).toJson(QJsonDocument::Compact)));
        const auto restore = qScopeGuard([this] { serveCatalogue(); });
        openTitle(FakeCatalogue::kKolja);
        QTRY_VERIFY_WITH_TIMEOUT(m_page->hasPlayItem(), kPatienceMs);
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(opened("streamSheet"), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(item("streamList")->property("count").toInt() > 0, kPatienceMs); // all at once
        verifyWheelMovesNothing(item("streamList"), QPoint(0, -360));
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
        QTRY_COMPARE_WITH_TIMEOUT(focusedTitle(), related, kPatienceMs);
        QCOMPARE(depth(), 2);
        shot(QStringLiteral("detail-related-opened.png"));
        QCOMPARE(depth(), 2); // not opened twice

        press(Qt::Key_Escape);
        QCOMPARE(depth(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(window()->activeFocusItem(), card, kPatienceMs);
    }

    // Select on a cast card opens that member's wall of titles on the same stack, titled with the
    // member's name; Menu comes back to the card.
    void castCardOpensTheCastWall() {
        openTitle(FakeCatalogue::kPelisky);
        QTRY_VERIFY_WITH_TIMEOUT(item("casts")->property("canTakeFocus").toBool(), 10000);
        QVERIFY(moved(Qt::Key_Down, "first cast"));
        QVERIFY(moved(Qt::Key_Right, "second cast"));
        QQuickItem *card = window()->activeFocusItem();
        QCOMPARE(depth(), 1);
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(depth(), 2, kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(item("wallTitle"), kPatienceMs);
        QCOMPARE(item("wallTitle")->property("text").toString(), u"Jiří Kodet"_s);
        press(Qt::Key_Escape);
        QCOMPARE(depth(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(window()->activeFocusItem(), card, kPatienceMs);
    }

    // A TV show: the episodes of the chosen season above the seasons; the episode menu marks an
    // episode watched and gives the focus back to its card; another season brings its episodes.
    void tvShowPageByRemote() {
        openTitle(FakeCatalogue::kArabela);
        QTRY_VERIFY_WITH_TIMEOUT(item("episodesSection") && item("episodesSection")->property("canTakeFocus").toBool(),
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_page->hasPlayItem(), kPatienceMs); // S1E1 without history
        QVERIFY(moved(Qt::Key_Down, "first episode"));
        QVERIFY(focusIn("episodesSection"));
        shot(QStringLiteral("detail-tvshow.png"));

        press(Qt::Key_Right);
        QQuickItem *card = window()->activeFocusItem();
        QQuickItem *episode = card->parentItem();  // the card's EpisodeView
        QTest::keyPress(window(), Qt::Key_Return); // held: the menu
        QTRY_VERIFY_WITH_TIMEOUT(episode->property("menuOpen").toBool(), kPatienceMs);
        QTest::keyRelease(window(), Qt::Key_Return);
        QVERIFY(window()->activeFocusItem() != card);
        shot(QStringLiteral("detail-episode-menu.png"));
        press(Qt::Key_Return); // "Select as watched", the first entry without a record
        QTRY_COMPARE_WITH_TIMEOUT(window()->activeFocusItem(), card, kPatienceMs);
        const auto record = m_env.history().fetchShow(QString::fromLatin1(FakeCatalogue::kArabela)).value();
        QVERIFY(record);
        QCOMPARE(record->seasons().size(), 1);
        QCOMPARE(record->seasons().first()->episodes().first()->progress(), 1.0f);

        QVERIFY(moved(Qt::Key_Down, "first season"));
        QVERIFY(focusIn("seasonsSection"));
        shot(QStringLiteral("detail-seasons.png"));
        QVERIFY(moved(Qt::Key_Right, "second season"));
        const int picked = item("seasonsStrip")->property("currentIndex").toInt();
        QVERIFY(picked > 0);
        const QString season = m_page->sectionsViewModel()->seasons().at(picked).id();
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_page->sectionsViewModel()->selectedSeason()->id(), season, kPatienceMs);
        // A season without episodes takes the row above away: the chosen card stays whole on screen.
        QTRY_VERIFY_WITH_TIMEOUT(m_page->sectionsViewModel()->episodes().isEmpty(), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!item("episodesSection")->property("canTakeFocus").toBool(), kPatienceMs);
        QVERIFY(focusIn("seasonsSection"));
        QVERIFY(focusShown("a season without episodes chosen"));
        // Season 1 again brings its episodes back above: the card stays whole on screen.
        QVERIFY(moved(Qt::Key_Left, "first season again"));
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!m_page->sectionsViewModel()->episodes().isEmpty(), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(item("episodesSection")->property("canTakeFocus").toBool(), kPatienceMs);
        QVERIFY(focusShown("season 1 chosen again"));
        QVERIFY(focusIn("seasonsSection"));
        // Up: the episodes row, then the header.
        QVERIFY(moved(Qt::Key_Up, "episodes"));
        QVERIFY(focusIn("episodesSection"));
        QVERIFY(moved(Qt::Key_Up, "Play"));
        QVERIFY(focusIn("header"));
    }

    // A season with fewer episodes than the place of the card the viewer left: on the sample's
    // "Ferry After Midnight" (four episodes in season 1, three in season 2), Episode 4 of season 1,
    // Down, Right to season 2, Select, Up: the focus is on the last episode of season 2, whole on
    // screen, and Select on it opens the stream sheet.
    void aShorterSeasonKeepsTheFocusOnAnEpisode() {
        const fakes::SampleCatalogue sample = fakes::sampleCatalogue(m_server.baseUrl());
        for (const fakes::SampleArtwork &picture : sample.artwork)
            m_images->addPicture(picture.path, picture.size, picture.caption);
        serveCatalogue(sample.records);
        const auto restore = qScopeGuard([this] { serveCatalogue(); });
        openPage(detailtest::sampleTitle(sample, u"Ferry After Midnight"_s));
        QTRY_VERIFY_WITH_TIMEOUT(playFocused(), kPatienceMs);
        QQuickItem *strip = item("episodesStrip");
        QTRY_COMPARE_WITH_TIMEOUT(strip->property("count").toInt(), 4, kPatienceMs);
        QVERIFY(moved(Qt::Key_Down, "Episode 1"));
        QVERIFY(moved(Qt::Key_Right, "Episode 2"));
        QVERIFY(moved(Qt::Key_Right, "Episode 3"));
        QVERIFY(moved(Qt::Key_Right, "Episode 4"));
        QCOMPARE(strip->property("currentIndex").toInt(), 3);
        QVERIFY(moved(Qt::Key_Down, "season 1"));
        QVERIFY(moved(Qt::Key_Right, "season 2"));
        press(Qt::Key_Return);
        const auto selected = [this] { return m_page->sectionsViewModel()->selectedSeason().value().number(); };
        QTRY_COMPARE_WITH_TIMEOUT(selected(), qint64(2), kPatienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(strip->property("count").toInt(), 3, kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(item("episodesSection")->property("canTakeFocus").toBool(), kPatienceMs);

        QVERIFY(moved(Qt::Key_Up, "the last episode of season 2"));
        QVERIFY(focusIn("episodesStrip"));
        QCOMPARE(strip->property("currentIndex").toInt(), 2);
        shot(QStringLiteral("detail-shorter-season.png"));
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(opened("streamSheet"), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(item("stream0") && item("stream0")->hasActiveFocus(), kPatienceMs);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!opened("streamSheet"), kPatienceMs);
        QVERIFY(focusShown("back on the episode"));
        QVERIFY(focusIn("episodesStrip"));
    }

    // Select held on Play: its press opens the stream sheet; the key's repeats (presses with no
    // repeat flag, as a busy X server sends them) and its release choose no stream. Then Down and Up
    // walk the streams.
    void heldSelectOnPlayChoosesNoStream() {
        openTitle(FakeCatalogue::kKolja);
        QTRY_VERIFY_WITH_TIMEOUT(m_page->hasPlayItem(), kPatienceMs);
        QTest::keyPress(window(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(opened("streamSheet"), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(item("stream0") && item("stream0")->hasActiveFocus(), 10000);
        const int links = m_server.service().hits(fakes::FakeWebshare::kFileLink);
        for (int i = 0; i < 5; ++i) {
            QTest::qWait(40); // the pace of a held key's repeats, not a wait for anything
            QTest::keyPress(window(), Qt::Key_Return);
        }
        QTest::keyRelease(window(), Qt::Key_Return);
        // A stream chosen would have asked Webshare for its link, which would have arrived before a
        // later request through the same client comes back.
        Recorder<WSKit::WSUserModel> later(m_env.appData->webshare->getUserData());
        QVERIFY(later.wait(20000));
        QCOMPARE(m_server.service().hits(fakes::FakeWebshare::kFileLink), links);
        QVERIFY(opened("streamSheet"));
        QVERIFY(!opened("playerCover"));
        QVERIFY(item("stream0")->hasActiveFocus());
        // Down and Up walk the streams.
        press(Qt::Key_Down);
        QVERIFY(item("stream1") && item("stream1")->hasActiveFocus());
        press(Qt::Key_Up);
        QVERIFY(item("stream0")->hasActiveFocus());
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!opened("streamSheet"), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(item("playButton")->hasActiveFocus(), kPatienceMs);
    }

    // With nothing to play the first focus goes where it shows: the trailer button, else the first
    // row, which comes on screen under the info panel; Up from there keeps it.
    void firstFocusWithNothingToPlay_data() {
        QTest::addColumn<bool>("trailer");
        QTest::addColumn<QString>("focused");
        QTest::newRow("a trailer") << true << QStringLiteral("trailerButton");
        QTest::newRow("no trailer") << false << QStringLiteral("casts");
    }
    void firstFocusWithNothingToPlay() {
        QFETCH(bool, trailer);
        QFETCH(QString, focused);
        openPage(detailtest::fixtureTitle(FakeCatalogue::kChalupari, [trailer](QJsonObject &source) {
            if (trailer)
                source[u"videos"] = trailerVideo(u"fail1"_s);
        }));
        QTRY_VERIFY_WITH_TIMEOUT(focusIn(qPrintable(focused)), kPatienceMs);
        QVERIFY(focusShown("the first focus"));
        QVERIFY(!m_page->hasPlayItem());
        const QQuickItem *title = item("title");
        QVERIFY(title && title->isVisible());
        QVERIFY(safeArea().contains(drawn(title)));
        shot(QStringLiteral("detail-nothing-to-play-") + (trailer ? u"trailer"_s : u"row"_s) + u".png"_s);
        press(Qt::Key_Up);
        QVERIFY(focusIn(qPrintable(focused)));
        QVERIFY(focusShown("Up at the first focus"));
    }

    // A logo that does not load leaves the title's text in its place; one that loads takes it.
    void titleShowsWhereTheLogoFails_data() {
        QTest::addColumn<QString>("logo"); // %1: the fake host's origin
        QTest::addColumn<bool>("loads");
        QTest::newRow("not found") << QStringLiteral("%1/logos/missing.png?artworks.thetvdb.com") << false;
        QTest::newRow("not http") << QStringLiteral("file:///etc/hostname?artworks.thetvdb.com") << false;
        QTest::newRow("a logo") << QStringLiteral("%1/logos/logo.png?artworks.thetvdb.com") << true;
    }
    void titleShowsWhereTheLogoFails() {
        QFETCH(QString, logo);
        QFETCH(bool, loads);
        m_images->addPicture("/logos/logo.png", QSize(400, 150), QStringLiteral("LOGO"));
        const QString url = logo.contains(u"%1"_s) ? logo.arg(m_server.baseUrl().toString()) : logo;
        openPage(detailtest::fixtureTitle(FakeCatalogue::kKolja, [&url](QJsonObject &source) {
            QJsonArray sets = source[u"i18n_info_labels"].toArray();
            for (qsizetype i = 0; i < sets.size(); ++i) {
                QJsonObject labels = sets.at(i).toObject();
                QJsonObject art = labels[u"art"].toObject();
                art[u"clearlogo"] = url;
                labels[u"art"] = art;
                sets.replace(i, labels);
            }
            source[u"i18n_info_labels"] = sets;
        }));
        QQuickItem *logoView = item("logo");
        QVERIFY(logoView);
        QCOMPARE(logoView->property("url").toUrl(), QUrl(url));
        const int status = loads ? 2 : 3; // RemoteImageItem's Ready, Error
        QTRY_COMPARE_WITH_TIMEOUT(logoView->property("status").toInt(), status, 20000);
        const QQuickItem *title = item("title");
        QTRY_COMPARE_WITH_TIMEOUT(title->isVisible(), !loads, kPatienceMs);
        QCOMPARE(logoView->isVisible(), loads);
        if (!loads) {
            QCOMPARE(title->opacity(), 1.0);
            QVERIFY(!title->property("text").toString().isEmpty());
            QVERIFY(safeArea().contains(drawn(title)));
        }
    }

    // A description cut short at four lines takes the focus (below the buttons, or first when nothing
    // above it can) and shows it, while the panel keeps its place on the screen. Select opens the
    // whole text in a sheet inside the safe area: Down pages to its last line, never past a line
    // unseen, and Up back to its first; Menu closes it, the focus is back on the description, and
    // Down and Up go on through the page from there.
    void descriptionCutShortReadsInFull_data() {
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<bool>("playable");
        QTest::newRow("below Play and trailer") << QByteArray(FakeCatalogue::kPelisky) << true;
        QTest::newRow("nothing to play") << QByteArray(FakeCatalogue::kChalupari) << false;
    }
    void descriptionCutShortReadsInFull() {
        QFETCH(QByteArray, title);
        QFETCH(bool, playable);
        QString plot;
        for (int i = 1; i <= 90; ++i)
            plot += u"Sentence %1 of a plot that runs far past four lines. "_s.arg(i);
        plot += u"The plot's last line."_s;
        openPage(detailtest::fixtureTitle(title.constData(), [&plot](QJsonObject &source) {
            QJsonArray sets = source[u"i18n_info_labels"].toArray();
            for (qsizetype i = 0; i < sets.size(); ++i) {
                QJsonObject labels = sets.at(i).toObject();
                labels[u"plot"] = plot;
                sets.replace(i, labels);
            }
            source[u"i18n_info_labels"] = sets;
        }));
        QQuickItem *description = item("descriptionView");
        QVERIFY(description);
        if (playable) {
            QTRY_VERIFY_WITH_TIMEOUT(playFocused(), 10000);
            QVERIFY(moved(Qt::Key_Right, "trailer"));
            QVERIFY(moved(Qt::Key_Down, "the description below the buttons"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(description->hasActiveFocus(), 10000);
            QVERIFY(focusShown("the description as the first focus"));
        }
        QCOMPARE(window()->activeFocusItem(), description);
        const QQuickItem *cut = item("description");
        QVERIFY(cut->property("truncated").toBool());
        QCOMPARE(cut->property("lineCount").toInt(), 4);
        QVERIFY(safeArea().contains(drawn(item("playButton"))));
        QVERIFY(drawn(item("genres")).bottom() <= window()->height());
        shot(u"detail-description-focused-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') +
             u".png"_s);

        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(opened("descriptionSheet"), kPatienceMs);
        const QObject *sheet = object("descriptionSheet");
        const QRectF sheetBox(sheet->property("x").toReal(), sheet->property("y").toReal(),
                              sheet->property("width").toReal(), sheet->property("height").toReal());
        QVERIFY2(QRectF(80, 60, 1920 - 160, 1080 - 120).contains(sheetBox), "the sheet leaves the safe area");
        QQuickItem *viewport = item("descriptionViewport");
        const QQuickItem *full = item("descriptionFullText");
        QCOMPARE(full->property("text").toString(), plot);
        QVERIFY(!full->property("truncated").toBool());
        const qreal line = full->height() / full->property("lineCount").toInt();
        // A line of the whole text lies inside the sheet's window onto it.
        const auto shown = [&](bool last) {
            const QRectF box = full->mapRectToScene(QRectF(0, last ? full->height() - line : 0, full->width(), line));
            return drawn(viewport).adjusted(-0.5, -0.5, 0.5, 0.5).contains(box);
        };
        QVERIFY(shown(false));
        QVERIFY(!shown(true)); // longer than the sheet
        shot(u"detail-description-sheet.png"_s);
        // Pages one way until the text stops: each step keeps a line of the last page in sight.
        const auto page = [&](Qt::Key key) {
            int steps = 0;
            for (; steps < 200; ++steps) {
                const qreal before = viewport->property("contentY").toReal();
                press(key);
                if (!QTest::qWaitFor([&] { return !viewport->property("scrolling").toBool(); }, 10000))
                    return -1;
                const qreal moved = std::abs(viewport->property("contentY").toReal() - before);
                if (moved == 0)
                    break;
                if (moved > viewport->height() - line + 0.5)
                    return -1;
            }
            return steps;
        };
        QVERIFY(page(Qt::Key_Down) > 1);
        QVERIFY(shown(true));
        QVERIFY(!shown(false));
        shot(u"detail-description-sheet-end.png"_s);
        QVERIFY(page(Qt::Key_Up) > 1);
        QVERIFY(shown(false));

        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!opened("descriptionSheet"), kPatienceMs);
        QCOMPARE(depth(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(window()->activeFocusItem(), description, kPatienceMs);
        QVERIFY(focusShown("the description after its sheet"));
        QTRY_VERIFY_WITH_TIMEOUT(item("casts")->property("canTakeFocus").toBool(), 10000);
        QVERIFY(moved(Qt::Key_Down, "the cast row below the description"));
        QVERIFY(focusIn("casts"));
        QVERIFY(moved(Qt::Key_Up, "the description again"));
        QCOMPARE(window()->activeFocusItem(), description);
        press(Qt::Key_Up); // back to the button it came from, where there is one
        QCOMPARE(window()->activeFocusItem(), playable ? item("trailerButton") : description);
        QVERIFY(focusShown("Up from the description"));
    }

    // A description that shows whole takes no focus: Down from Play goes on to the cast row.
    void descriptionShownWholeTakesNoFocus() {
        openTitle(FakeCatalogue::kPelisky);
        QVERIFY(!item("description")->property("truncated").toBool());
        QVERIFY(!item("descriptionView")->property("canTakeFocus").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(item("casts")->property("canTakeFocus").toBool(), 10000);
        QVERIFY(moved(Qt::Key_Down, "the cast row below a whole description"));
        QVERIFY(focusIn("casts"));
    }

    // A trailer lookup that fails (no extractor, or the video unavailable) shows the error alert in
    // the viewer's words, with the extractor's own text in the log; dismissing it gives the focus
    // back to the trailer button.
    void trailerFailureShowsTheError_data() {
        QTest::addColumn<QString>("extractor");
        QTest::addColumn<QString>("error"); // in the log
        QTest::newRow("no yt-dlp") << QStringLiteral("/nonexistent/yt-dlp") << QStringLiteral("Is yt-dlp installed?");
        QTest::newRow("unavailable") << QStringLiteral(TAVIO_TEST_DATA_DIR "/fake-yt-dlp")
                                     << QStringLiteral("Video unavailable");
    }
    void trailerFailureShowsTheError() {
        QFETCH(QString, extractor);
        QFETCH(QString, error);
        platform::Config::setForTesting(QStringLiteral("trailer/extractor"), extractor);
        openPage(detailtest::fixtureTitle(FakeCatalogue::kKolja,
                                          [](QJsonObject &source) { source[u"videos"] = trailerVideo(u"fail1"_s); }));
        QTRY_VERIFY_WITH_TIMEOUT(playFocused(), 10000);
        press(Qt::Key_Right);
        QVERIFY(item("trailerButton")->hasActiveFocus());
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(opened("trailerErrorAlert"), 15000);
        const QObject *alert = object("trailerErrorAlert");
        QCOMPARE(alert->property("title").toString(), Texts().text(QStringLiteral("Error Occured")));
        QCOMPARE(alert->property("message").toString(), Texts().text(QStringLiteral("trailer_unavailable_message")));
        QFile log(Log::shared().file());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        QVERIFY2(logged.contains(u"The trailer could not be loaded: "_s) && logged.contains(error), qPrintable(error));
        shot(QStringLiteral("detail-trailer-error.png"));
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!opened("trailerErrorAlert"), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(item("trailerButton")->hasActiveFocus(), kPatienceMs);
        QVERIFY(!opened("trailerCover"));
        platform::Config::setForTesting(QStringLiteral("trailer/extractor"),
                                        QStringLiteral(TAVIO_TEST_DATA_DIR "/fake-yt-dlp"));
    }

    // Menu while the trailer is looked up (at once, before the extractor's child has been seen; once
    // the child waits; or once the viewer has moved down to the cast row meanwhile) calls the lookup
    // off and stays on the title page, which was opened over another: the overlay goes, the focus is
    // on the trailer button, the child is ended, and releasing its answer afterwards plays nothing.
    void menuDuringTrailerLookupStaysOnThePage_data() {
        QTest::addColumn<bool>("childWaits");
        QTest::addColumn<bool>("toCasts");
        QTest::newRow("at once") << false << false;
        QTest::newRow("child waiting") << true << false;
        QTest::newRow("from the cast row") << true << true;
    }
    void menuDuringTrailerLookupStaysOnThePage() {
        QFETCH(bool, childWaits);
        QFETCH(bool, toCasts);
        const detailtest::HeldExtractor held;
        openAtTheTrailerButton(FakeCatalogue::kPelisky, u"hold1"_s, true);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *button = item("trailerButton");
        QCOMPARE(window()->activeFocusItem(), button);
        const TrailerLookup *trailer = m_page->infoPanel()->trailer();
        QCOMPARE(childProcesses(), 0);

        press(Qt::Key_Return);
        QVERIFY(trailer->lookingUp());
        QVERIFY(m_env.appState->activityOverlayLoading());
        if (childWaits) {
            QTRY_VERIFY_WITH_TIMEOUT(held.processes(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(item("activityOverlay")->isVisible(), kPatienceMs);
        }
        if (childWaits && !toCasts)
            shot(QStringLiteral("detail-trailer-lookup.png"));
        if (toCasts) {
            QVERIFY(moved(Qt::Key_Down, "the cast row during the lookup"));
            QVERIFY(focusIn("casts"));
        }
        press(Qt::Key_Escape);
        QCOMPARE(depth(), 2);
        QCOMPARE(window()->activeFocusItem(), button);
        QVERIFY(!trailer->lookingUp());
        QVERIFY(!m_env.appState->activityOverlayLoading());
        QVERIFY(focusShown("the trailer button after Menu"));
        QTRY_VERIFY_WITH_TIMEOUT(!item("activityOverlay")->isVisible(), kPatienceMs);
        if (childWaits && !toCasts)
            shot(QStringLiteral("detail-trailer-called-off.png"));

        // The answer is let go; it would come once the child has ended, and the child has been ended.
        QVERIFY(held.release());
        QTRY_COMPARE_WITH_TIMEOUT(childProcesses(), 0, 10000);
        QVERIFY(platform::testing::postedCallsRun());
        QVERIFY2(!held.answered(), held.reported().constData());
        QVERIFY(trailer->playingTrailer().isEmpty());
        QVERIFY(!object("trailerCover")->property("visible").toBool());
        QVERIFY(!m_env.appState->activityOverlayLoading());
        QCOMPARE(depth(), 2);
        QCOMPARE(window()->activeFocusItem(), button);
    }

    // The lookup belongs to its page: moving along the page keeps it, but Play and a stream chosen
    // while it runs call it off. The extractor and the child it started end, no trailer opens over
    // the playing title, and the title's saved position is where it was paused and left.
    void choosingAStreamCallsTheTrailerLookupOff() {
        const detailtest::HeldExtractor held;
        openAtTheTrailerButton(FakeCatalogue::kKolja, u"hold2"_s);
        if (QTest::currentTestFailed())
            return;
        const TrailerLookup *trailer = m_page->infoPanel()->trailer();
        press(Qt::Key_Return);
        QVERIFY(trailer->lookingUp());
        QTRY_VERIFY_WITH_TIMEOUT(held.processes(), 10000);
        const auto [run, child] = *held.processes();
        QVERIFY(moved(Qt::Key_Left, "Play during the lookup"));
        QVERIFY(trailer->lookingUp());

        playFromHeader();
        QVERIFY(!trailer->lookingUp());
        QVERIFY(!m_env.appState->activityOverlayLoading());
        QTRY_VERIFY_WITH_TIMEOUT(detailtest::HeldExtractor::ended(run), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(detailtest::HeldExtractor::ended(child), 10000);
        QVERIFY(held.release());
        QTRY_VERIFY_WITH_TIMEOUT(player()->time().numericValue() > 2000, 20000);
        QVERIFY(platform::testing::postedCallsRun());
        QVERIFY(!held.answered());
        QVERIFY(!object("trailerCover")->property("visible").toBool());
        QVERIFY(trailer->playingTrailer().isEmpty());

        press(Qt::Key_Space); // pause, so that what was played is one position
        QTRY_VERIFY_WITH_TIMEOUT(!player()->isPlaying(), 10000);
        const double played = player()->time().numericValue();
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!opened("playerCover"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(item("playButton")->hasActiveFocus(), kPatienceMs);
        const auto record = m_env.history().fetchShow(QString::fromLatin1(FakeCatalogue::kKolja)).value();
        QVERIFY(record);
        QVERIFY2(qAbs(record->time() - played) < 500,
                 qPrintable(u"saved %1 ms, played %2 ms"_s.arg(record->time()).arg(played)));
        QVERIFY(!object("trailerCover")->property("visible").toBool());
    }

    // The page on a tab's stack under the real tab bar: Up to the bar and along it to another tab
    // while the trailer is looked up calls the lookup off; its answer opens nothing over the other
    // tab, and no overlay stays there.
    void anotherTabCallsTheTrailerLookupOff() {
        const detailtest::HeldExtractor held;
        QVERIFY(m_ui.open(RouteFactory::view(Route::tabBar()), 0));
        QQuickItem *shell = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((shell = item("nativeShell")), kPatienceMs);
        auto *tabs = qobject_cast<TabBarScreenViewModel *>(shell->property("screenModel").value<QObject *>());
        QVERIFY(tabs);
        QCOMPARE(tabs->selectedTab(), TabBarItems::rawValue(TabBarItem::movies));
        // The movies tab's own stack, where its cards open their titles.
        QQuickItem *stack = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((stack = navigationStackIn(shell->property("currentPage").value<QQuickItem *>())),
                                 kPatienceMs);
        std::unique_ptr<RoutedScreen> screen = RouteFactory::view(Route::movieDetail(
            detailtest::fixtureTitle(FakeCatalogue::kPelisky,
                                     [](QJsonObject &source) { source[u"videos"] = trailerVideo(u"hold3"_s); }),
            m_env.appData));
        m_page = qobject_cast<ShowDetailViewModel *>(screen->viewModel());
        QVERIFY(m_page);
        QQmlEngine::setObjectOwnership(screen.get(), QQmlEngine::JavaScriptOwnership);
        QVERIFY(QMetaObject::invokeMethod(stack, "open",
                                          Q_ARG(QVariant, QVariant::fromValue<QObject *>(screen.release()))));
        QTRY_VERIFY_WITH_TIMEOUT(item("playButton") && playFocused(), 10000);
        QVERIFY(moved(Qt::Key_Right, "trailer"));
        const TrailerLookup *trailer = m_page->infoPanel()->trailer();
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(held.processes(), 10000);
        const auto [run, child] = *held.processes();

        press(Qt::Key_Up);
        QVERIFY(focusIn("nativeTabBar"));
        QVERIFY(!trailer->lookingUp());
        QVERIFY(!m_env.appState->activityOverlayLoading());
        press(Qt::Key_Right);
        QTRY_COMPARE_WITH_TIMEOUT(tabs->selectedTab(), TabBarItems::rawValue(TabBarItem::tvShows), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(detailtest::HeldExtractor::ended(run), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(detailtest::HeldExtractor::ended(child), 10000);
        QVERIFY(held.release());
        QVERIFY(platform::testing::postedCallsRun());
        QVERIFY(!held.answered());
        QVERIFY(!object("trailerCover")->property("visible").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!item("activityOverlay")->isVisible(), kPatienceMs);
        QVERIFY(focusIn("nativeTabBar"));
        shot(QStringLiteral("detail-trailer-other-tab.png"));
    }

    // What takes the focus from the page without the viewer's doing, while the trailer is looked up,
    // leaves the lookup running: a notice that comes up on its own over the page (the focus is back
    // on the trailer button once it is closed), or another program's window coming to the front. The
    // answer then plays the trailer as usual.
    void trailerLookupOutlivesWhatTheViewerDidNotDo_data() {
        QTest::addColumn<bool>("notice");
        QTest::newRow("a notice on its own") << true;
        QTest::newRow("another window in front") << false;
    }
    void trailerLookupOutlivesWhatTheViewerDidNotDo() {
        QFETCH(bool, notice);
        const detailtest::HeldExtractor held;
        openAtTheTrailerButton(FakeCatalogue::kPelisky, u"hold4"_s, true);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *button = item("trailerButton");
        const TrailerLookup *trailer = m_page->infoPanel()->trailer();
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(held.processes(), 10000);

        std::optional<OtherProgramWindow> other;
        if (notice) {
            const std::unique_ptr<QObject> alert = m_ui.raiseNotice();
            QVERIFY(alert);
            QTRY_VERIFY_WITH_TIMEOUT(alert->property("opened").toBool(), kPatienceMs);
            QVERIFY(!focusIn("header"));
            QVERIFY(trailer->lookingUp());
            QTRY_VERIFY_WITH_TIMEOUT(alert->property("armed").toBool(), 30000);
            shot(QStringLiteral("detail-trailer-lookup-under-notice.png"));
            press(Qt::Key_Return); // its only button
            QTRY_VERIFY_WITH_TIMEOUT(!alert->property("visible").toBool(), kPatienceMs);
            QTRY_COMPARE_WITH_TIMEOUT(window()->activeFocusItem(), button, kPatienceMs);
        } else {
            other.emplace();
            QVERIFY(other->takeFocus());
            QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::focusWindow(), kPatienceMs);
            // Behind it, an alert of the app's own takes the focus off the page: the viewer, in the
            // other program, did not move it there either.
            const std::unique_ptr<QObject> alert = m_ui.raiseNotice(false);
            QVERIFY(alert);
            QTRY_VERIFY_WITH_TIMEOUT(alert->property("opened").toBool(), kPatienceMs);
            QVERIFY(!window()->isActive());
            QVERIFY(window()->activeFocusItem() && !focusIn("header"));
            QVERIFY(trailer->lookingUp());
            QMetaObject::invokeMethod(alert.get(), "close");
            QTRY_VERIFY_WITH_TIMEOUT(!alert->property("visible").toBool(), kPatienceMs);
        }
        QVERIFY(trailer->lookingUp());
        QVERIFY(m_env.appState->activityOverlayLoading());

        QVERIFY(held.release());
        QTRY_VERIFY_WITH_TIMEOUT(opened("trailerCover"), 30000);
        QVERIFY(held.answered());
        QVERIFY(!trailer->lookingUp());
        if (other) {
            QVERIFY(other->closeTo(window()->winId()));
            QTRY_VERIFY_WITH_TIMEOUT(window()->isActive(), kPatienceMs);
        }
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!opened("trailerCover"), kPatienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(window()->activeFocusItem(), button, kPatienceMs);
    }

    // The play road end to end: the stream's Webshare link plays in libVLC, Menu stops it, the
    // progress is written once, the Play button resumes, and a second playback starts there.
    void playRoadSavesAndResumes() {
        openTitle(FakeCatalogue::kKolja);
        QTRY_VERIFY_WITH_TIMEOUT(m_page->hasPlayItem(), kPatienceMs);
        playFromHeader();
        QTRY_VERIFY_WITH_TIMEOUT(player()->time().numericValue() > 3000, 20000);
        press(Qt::Key_Escape); // Menu: stop
        QTRY_VERIFY_WITH_TIMEOUT(!opened("playerCover"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(item("playButton")->hasActiveFocus(), kPatienceMs);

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
        QTRY_VERIFY_WITH_TIMEOUT(
            m_env.history().fetchShow(QString::fromLatin1(FakeCatalogue::kKolja)).value()->progress() >= saved,
            kPatienceMs);
    }

    // A play that never shows a picture (an expired link, a playlist of this machine's files) keeps
    // the saved resume point, says why over the page, and gives the focus back to Play.
    void failedPlayKeepsTheResumePointAndSaysWhy_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("reason");
        const auto links = playertest::serveHostileLinks(
            m_server.service(), qEnvironmentVariable("TAVIO_TEST_MEDIA_DIR") + QStringLiteral("/clip-5s.mp4"));
        for (const playertest::HostileLink &link : links) {
            if (link.path == "/expired.mp4" || link.path == "/list.m3u")
                QTest::newRow(link.name) << link.path << link.failure.description();
        }
    }
    void failedPlayKeepsTheResumePointAndSaysWhy() {
        QFETCH(QByteArray, path);
        QFETCH(QString, reason);
        const QString id = QString::fromLatin1(FakeCatalogue::kKolja);
        m_env.history().updateShow(detailtest::fixtureTitle(FakeCatalogue::kKolja), 0.5f, 60000);
        m_webshare->script(fakes::FakeWebshare::kFileLink,
                           fakes::FakeWebshare::xmlReply(
                               {{QStringLiteral("status"), QStringLiteral("OK")},
                                {QStringLiteral("link"), m_server.service().url(QString::fromLatin1(path)).toString()}})
                               .delayed(500));
        openTitle(FakeCatalogue::kKolja);
        QTRY_VERIFY_WITH_TIMEOUT(m_page->hasPlayItem(), kPatienceMs);
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(opened("streamSheet"), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(item("stream0") && item("stream0")->hasActiveFocus(), 10000);
        press(Qt::Key_Return);
        // The player's screen is built, unseen, while the link is asked for.
        const auto coverScreen = [this] {
            const QObject *cover = object("playerCover");
            const auto *loader = cover ? cover->property("contentItem").value<QQuickItem *>() : nullptr;
            return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(coverScreen(), 5000);
        QVERIFY(opened("streamSheet"));
        QVERIFY(!object("playerCover")->property("revealed").toBool());
        QVERIFY(item("stream0")->hasActiveFocus()); // the sheet keeps the keys meanwhile

        QTRY_VERIFY_WITH_TIMEOUT(opened("playbackErrorAlert"), 20000);
        QCOMPARE(object("playbackErrorAlert")->property("message").toString(), reason);
        QVERIFY(!opened("playerCover") && !opened("streamSheet"));
        if (path == "/expired.mp4")
            shot(QStringLiteral("detail-play-failed.png"));
        const auto record = m_env.history().fetchShow(id).value();
        QVERIFY(record);
        QCOMPARE(record->progress(), 0.5f);
        QCOMPARE(record->time(), 60000.0);

        press(Qt::Key_Return); // the alert's only button
        QTRY_VERIFY_WITH_TIMEOUT(!opened("playbackErrorAlert"), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(item("playButton")->hasActiveFocus(), kPatienceMs);
        QCOMPARE(m_page->modal(), ShowDetailViewModel::None);
        m_webshare->clearScripts();
    }
};

QTEST_MAIN(TestDetailScreen)
#include "tst_detailscreen.moc"
