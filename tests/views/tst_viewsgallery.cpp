// The shared views on one test page, by remote: screenshots of every view in its states (saved
// under the build folder's test-output/views/), the navigation cell's watched menu against a real
// history file, the Play button's presses and the text-input alert's fields and button order.
#include "Tavio_tvOS/views/PlayButtonItem.h"
#include "Tavio_tvOS/views/RemoteImageItem.h"
#include "Tavio_tvOS/views/RemoteImageLoader.h"
#include "Tavio_tvOS/views/ShowItem.h"
#include "Tavio_tvOS/watch_history/WatchedDataService.h"
#include "tests/fakes/FakeImages.h"
#include "tests/tools/Patience.h"
#include "tests/tools/QuickSelect.h"
#include "tests/views/ShowFixtures.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Imports the statically linked QML plugin so that the test page's imports resolve.
Q_IMPORT_QML_PLUGIN(TavioPlugin)

using namespace tavio;
using tavio::test::kPatienceMs;

// One window, engine, image server and history file serve the whole run and are built in
// initTestCase. Each test then loads one section of the same QML page through loadPage. Records
// written to the history stay across test functions, so a test that creates one deletes it before
// it ends.
class TestViewsGallery : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Local fake server; pictures are registered on it through m_images, and broken artwork is
    // routed to an error reply.
    std::unique_ptr<fakes::FakeService> m_service;
    std::unique_ptr<fakes::FakeImages> m_images;
    // Caches into the temporary folder and is installed as the shared loader that the page's image
    // items use.
    std::unique_ptr<RemoteImageLoader> m_loader;
    std::unique_ptr<WatchedDataService> m_history;
    // Tests refer to these by index: 0 has no record, and 4 starts at progress 0.5.
    QList<ShowItem> m_shows;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // Holds the current page; it is reset before each load so the old page is destroyed first.
    std::unique_ptr<QQuickItem> m_root;

    // Registers a picture of the given size under a path on the fake server and returns its URL as
    // a string.
    QString art(const QByteArray &path, QSize size) {
        return m_images->addPicture("/artworks.thetvdb.com" + path, size).toString();
    }
    QVariant showsVariant() const {
        QVariantList list;
        for (const auto &show : m_shows)
            list.append(QVariant::fromValue(show));
        return list;
    }
    // The page exposes its items through object properties such as focusedCell; the result is null
    // if the property is missing.
    QObject *find(const char *property) const { return m_root->property(property).value<QObject *>(); }
    QQuickItem *item(const char *property) const { return qobject_cast<QQuickItem *>(find(property)); }
    // Walks from the active focus item up through its parents; true when scope is on that chain,
    // meaning focus is the scope or inside it.
    bool focusIsWithin(const QQuickItem *scope) const {
        for (const QQuickItem *i = m_window->activeFocusItem(); i; i = i->parentItem()) {
            if (i == scope)
                return true;
        }
        return false;
    }
    // value() assumes the fetch itself succeeded; a null pointer means the title has no record.
    std::shared_ptr<WatchedShowData> recordOf(const ShowItem &show) { return m_history->fetchShow(show.id()).value(); }
    // Select held until the menu is open (the long-press time), then let go.
    void longSelect(QQuickItem *cell) {
        QTest::keyPress(m_window.get(), Qt::Key_Return);
        // Waits on menuOpen instead of a fixed delay, so the key is held as long as the cell
        // needs.
        QTRY_VERIFY_WITH_TIMEOUT(cell->property("menuOpen").toBool(), kPatienceMs);
        QTest::keyRelease(m_window.get(), Qt::Key_Return);
    }
    // Every picture on the page has arrived and faded in.
    void settle() {
        // Every picture but the failing host's (which retries for 6 s) is there and faded in.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::ranges::all_of(m_root->findChildren<RemoteImageItem *>(),
                                [](const RemoteImageItem *image) {
                                    // An empty URL never loads and the broken URL keeps retrying,
                                    // so both are exempt; every other picture must be Ready at
                                    // full opacity.
                                    return image->url().isEmpty() || image->url().path().endsWith(u"broken.jpg") ||
                                           (image->status() == RemoteImageItem::Ready && image->imageOpacity() == 1.0);
                                }),
            10000);
        QTest::qWait(100);
    }
    void save(const QImage &image, const QString &name) {
        // The folder comes from a build-time macro; mkpath creates it if it is missing and also
        // succeeds if it already exists.
        const QString dir = QStringLiteral(TAVIO_BINARY_DIR "/test-output/views");
        QDir().mkpath(dir);
        QVERIFY(image.save(dir + QLatin1Char('/') + name));
    }

    void loadPage(int page) {
        // The previous page is destroyed before the new one is built, so two pages never sit in
        // the window together.
        m_root.reset();
        QQmlComponent component(m_engine.get(),
                                QUrl::fromLocalFile(QStringLiteral(TAVIO_SOURCE_DIR "/tests/views/ViewsGallery.qml")));
        // A page that does not load aborts the whole run, since no test can go on without it.
        if (!component.isReady())
            qFatal("the test page does not load: %s", qPrintable(component.errorString()));
        const auto now = QDateTime::currentDateTimeUtc();
        // The first slot is an empty QVariant for the nothing-to-play button; captions runs
        // parallel to items, one caption per slot.
        QVariantList items{QVariant()};
        QStringList captions{QStringLiteral("nothing to play")};
        auto add = [&](const PlayButtonItem &item, const QString &caption) {
            items.append(QVariant::fromValue(item));
            captions.append(caption);
        };
        auto &store = m_history->container();
        add(PlayButtonItem::show(nullptr), QStringLiteral("movie, no record"));
        // 3725000 ms is 1 h 2 m 5 s, and 0.4 is unfinished, so this button reads as a resume.
        add(PlayButtonItem::show(store.insertShow(QStringLiteral("pb-1"), QStringLiteral("movie"), 0.4f, 3725000, now)),
            QStringLiteral("movie at 0.4, 3725 s"));
        // 0.95 sits on the finished side of the threshold.
        add(PlayButtonItem::show(store.insertShow(QStringLiteral("pb-2"), QStringLiteral("movie"), 0.95f, 10, now)),
            QStringLiteral("movie at 0.95"));
        add(PlayButtonItem::episode(1, 1, nullptr), QStringLiteral("S1 E1, no record"));
        add(PlayButtonItem::episode(2, 1, nullptr), QStringLiteral("S1 E2, no record"));
        auto show = store.insertShow(QStringLiteral("pb-3"), QStringLiteral("tvshow"), 0, 0, now);
        // Season 2 with ten episodes under show pb-3; both episode buttons below use records
        // attached to it.
        auto season = store.insertSeason(QStringLiteral("pb-3-2"), 2, 10, now, show);
        add(PlayButtonItem::episode(3, 2, store.insertEpisode(QStringLiteral("pb-3-2-3"), 3, 0.96f, 10, now, season)),
            QStringLiteral("S2 E3 at 0.96"));
        add(PlayButtonItem::episode(4, 2, store.insertEpisode(QStringLiteral("pb-3-2-4"), 4, 0.5f, 59000, now, season)),
            QStringLiteral("S2 E4 at 0.5, 59 s"));
        // Saved before the page is created so that the page's models start from stored records.
        m_history->save();
        // All inputs are passed as initial properties. page picks which section of the gallery is
        // built, and history gives the cells the same service the test reads from.
        m_root.reset(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{QStringLiteral("shows"), showsVariant()},
                                                   {QStringLiteral("playItems"), items},
                                                   {QStringLiteral("captions"), captions},
                                                   {QStringLiteral("history"), QVariant::fromValue(m_history.get())},
                                                   {QStringLiteral("page"), page}})));
        QVERIFY2(m_root, qPrintable(component.errorString()));
        // Parented to the window's content item so that it renders and receives key events.
        m_root->setParentItem(m_window->contentItem());
        // Gives the page active focus so that the simulated remote keys reach it.
        m_root->forceActiveFocus();
    }

private Q_SLOTS:
    void initTestCase() {
        m_service = std::make_unique<fakes::FakeService>();
        // The server must be listening before any URL is built from it below.
        QVERIFY(m_service->listen());
        m_images = std::make_unique<fakes::FakeImages>(*m_service);
        m_loader = std::make_unique<RemoteImageLoader>(m_dir.filePath(QStringLiteral("images")));
        // Installed before any image item exists; cleared again in cleanupTestCase.
        RemoteImageLoader::setShared(m_loader.get());
        m_history = std::make_unique<WatchedDataService>(m_dir.filePath(QStringLiteral("Watched.sqlite")));
        // Every request for this picture answers 500, which gives the failing-artwork card.
        m_service->route("/artworks.thetvdb.com/broken.jpg", fakes::Reply::withStatus(500));
        const QString broken = m_service->url(QStringLiteral("/artworks.thetvdb.com/broken.jpg")).toString();
        using testing_views::show;
        // Index 0 has both pictures, 1 only a poster, 2 none and a long title, 3 a failing host
        // for both, and 4 and 5 both pictures.
        m_shows = {
            ShowItem(show(QStringLiteral("g-fanart"), QStringLiteral("movie"), QStringLiteral("Pelíšky"),
                          art("/fanart/1.jpg", {1280, 720}), art("/poster/1.jpg", {500, 750}))),
            ShowItem(show(QStringLiteral("g-poster"), QStringLiteral("movie"), QStringLiteral("Kolja"), std::nullopt,
                          art("/poster/2.jpg", {500, 750}))),
            ShowItem(show(QStringLiteral("g-none"), QStringLiteral("tvshow"),
                          QStringLiteral("Arabela, a fairy tale whose title runs well past two lines on a card"),
                          std::nullopt, std::nullopt)),
            ShowItem(
                show(QStringLiteral("g-broken"), QStringLiteral("movie"), QStringLiteral("Host down"), broken, broken)),
            ShowItem(show(QStringLiteral("g-half"), QStringLiteral("tvshow"),
                          QStringLiteral("Nemocnice na kraji města"), art("/fanart/3.jpg", {1280, 720}),
                          art("/poster/3.jpg", {500, 750}))),
            ShowItem(show(QStringLiteral("g-watched"), QStringLiteral("movie"), QStringLiteral("Obecná škola"),
                          art("/fanart/4.jpg", {1280, 720}), art("/poster/4.jpg", {500, 750}))),
        };
        const auto now = QDateTime::currentDateTimeUtc();
        // Title 4 starts at 0.5, title 5 at 1.0 and title 1 at 0.97; title 0 gets no record so
        // that the menu test can create one.
        m_history->container().insertShow(QStringLiteral("g-half"), QStringLiteral("tvshow"), 0.5f, 0, now);
        m_history->container().insertShow(QStringLiteral("g-watched"), QStringLiteral("movie"), 1.0f, 0, now);
        m_history->container().insertShow(QStringLiteral("g-poster"), QStringLiteral("movie"), 0.97f, 0, now);
        m_history->save();

        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        m_window = std::make_unique<QQuickWindow>();
        // A fixed 1920×1080 window keeps the pixel positions used by the screenshot checks at a
        // known scale.
        m_window->resize(1920, 1080);
        m_window->show();
        // Waits until the window is exposed, since grabbing it earlier would give no picture.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), kPatienceMs));
    }
    void cleanupTestCase() {
        // The page goes before the window and the engine, and the shared loader is unset last.
        m_root.reset();
        m_window.reset();
        m_engine.reset();
        RemoteImageLoader::setShared(nullptr);
    }

    void screenshots() {
        loadPage(0);
        settle();
        QImage cards = m_window->grabWindow();
        save(cards, QStringLiteral("gallery-cards.png"));
        // The focused card is raised with a white outline; its neighbour is not.
        QQuickItem *focused = item("focusedCell");
        // A point 6 px plus 5% of the card's height above its top edge, where the outline of the
        // raised card is drawn; lightness 255 means white.
        const QPointF outline = focused->mapToScene(QPointF(focused->width() / 2, -6 - focused->height() * 0.05));
        QCOMPARE(cards.pixelColor(outline.toPoint()).lightness(), 255);
        // A card's picture is drawn edge to edge with its corners cut round.
        QQuickItem *first = item("firstCell");
        // Maps card-local coordinates to window coordinates and reads the grabbed pixel there.
        const auto at = [&](qreal x, qreal y) { return cards.pixelColor(first->mapToScene(QPointF(x, y)).toPoint()); };
        // Sampled 8 px left of the card to get the page background colour.
        const QColor page = at(-8, 115);
        // The outer corner pixels (1,1) and (407,228) must show the page because the corners are
        // rounded away; the edge midpoints and points 6 px inside the top corners must show the
        // picture.
        QCOMPARE(at(1, 1), page);
        QCOMPARE(at(407, 228), page);
        for (const QPointF inside :
             {QPointF(204, 1), QPointF(1, 115), QPointF(407, 115), QPointF(6, 6), QPointF(402, 6)})
            QVERIFY2(at(inside.x(), inside.y()) != page,
                     qPrintable(QStringLiteral("%1,%2").arg(inside.x()).arg(inside.y())));

        // The Menu key opens the menu without a hold; the 300 ms wait lets it finish appearing
        // before the grab.
        QTest::keyClick(m_window.get(), Qt::Key_Menu);
        QTRY_VERIFY_WITH_TIMEOUT(focused->property("menuOpen").toBool(), kPatienceMs);
        QTest::qWait(300);
        save(m_window->grabWindow(), QStringLiteral("gallery-menu.png"));
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!focused->property("menuOpen").toBool(), kPatienceMs);

        loadPage(1);
        settle();
        save(m_window->grabWindow(), QStringLiteral("gallery-buttons.png"));

        loadPage(2);
        // The alert is shown by setting its presenter's property, and a fixed 400 ms wait lets it
        // appear before the grab.
        find("alertPresenter")->setProperty("isPresented", true);
        QTest::qWait(400);
        save(m_window->grabWindow(), QStringLiteral("gallery-alert.png"));
        find("alertPresenter")->setProperty("isPresented", false);
    }

    // A short Select outside any navigation stack only reports the title. Hold Select or press the
    // Menu key: the menu opens; its actions write the history; every card of the title follows;
    // focus comes back to the card.
    void cellMenuByRemote() {
        loadPage(0);
        // The progress checks below read title 4, so the focused cell is that title.
        QQuickItem *cell = item("focusedCell"); // a title with a record at 0.5
        QObject *model = cell->property("cellModel").value<QObject *>();
        QVERIFY(focusIsWithin(cell));
        QSignalSpy selected(cell, SIGNAL(selected(tavio::ShowItem)));

        // A short press and release must report the title once and open no menu.
        tavio::test::quickClick(m_window.get(), Qt::Key_Return);
        QCOMPARE(selected.count(), 1);
        QVERIFY(!cell->property("menuOpen").toBool());
        QVERIFY(focusIsWithin(cell));

        // Cancel changes nothing.
        longSelect(cell);
        QCOMPARE(selected.count(), 1);
        // Three Downs and Return pick the cancel entry; the record must still read 0.5 afterwards.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(m_window.get(), Qt::Key_Down);
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!cell->property("menuOpen").toBool(), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(focusIsWithin(cell), kPatienceMs);
        QCOMPARE(recordOf(m_shows[4])->progress(), 0.5f);

        // "Select as watched" (second entry) keeps the record, at progress 1.
        QTest::keyClick(m_window.get(), Qt::Key_Menu);
        QTRY_VERIFY_WITH_TIMEOUT(cell->property("menuOpen").toBool(), kPatienceMs);
        // One Down from the top reaches the second entry, "Select as watched".
        QTest::keyClick(m_window.get(), Qt::Key_Down);
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(focusIsWithin(cell), kPatienceMs);
        QCOMPARE(recordOf(m_shows[4])->progress(), 1.0f);

        // "Remove the watch history" (first entry) deletes it; the marks go.
        longSelect(cell);
        // Return on the first entry removes the record.
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(focusIsWithin(cell), kPatienceMs);
        QVERIFY(!recordOf(m_shows[4]));
        QVERIFY(!model->property("hasRecord").toBool());

        // A title without a record: the remove entry cannot be reached; "Select as watched" marks the
        // title, and its other card on the page shows it at once.
        QQuickItem *first = item("firstCell");
        first->forceActiveFocus();
        longSelect(first);
        // For this title without a record, Up then Return picks "Select as watched", as the record
        // checked next shows.
        QTest::keyClick(m_window.get(), Qt::Key_Up);
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(focusIsWithin(first), kPatienceMs);
        const auto record = recordOf(m_shows[0]);
        QVERIFY(record);
        QCOMPARE(record->progress(), 1.0f);
        QCOMPARE(record->type(), QStringLiteral("movie"));
        int cardsWithRecord = 0;
        // Counts the cell models for title 0 by class name and show id; 2 is expected because the
        // page shows this title on two cards.
        for (QObject *cellModel : m_root->findChildren<QObject *>()) {
            if (cellModel->inherits("tavio::ShowNavigationCellModel") &&
                cellModel->property("show").value<ShowItem>().id() == m_shows[0].id())
                cardsWithRecord += cellModel->property("hasRecord").toBool() ? 1 : 0;
        }
        QCOMPARE(cardsWithRecord, 2);
        // Deletes the record created here so that title 0 has no record again for later tests
        // sharing this history.
        m_history->deleteRecord(record);
    }

    void playButtonPresses() {
        loadPage(1);
        QQuickItem *focused = m_window->activeFocusItem();
        QVERIFY(focused);
        // Focus sits two parent levels inside the Play button view.
        QQuickItem *button = focused->parentItem()->parentItem(); // the PlayButtonView of "Play"
        QCOMPARE(button->property("label").toString(), QStringLiteral("Play"));
        QSignalSpy tapped(button, SIGNAL(tapped()));
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        // Two quick Return clicks must give two taps, so neither press is swallowed.
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QCOMPARE(tapped.count(), 2);
    }

    // Fields start empty whatever their bindings hold; an edit reaches only its own binding; accept
    // hides the alert before its handler runs; cancel runs nothing; focus goes back.
    void textAlertFieldsAndOrder() {
        // Page 2 is the section that holds the alert and its presenter.
        loadPage(2);
        QObject *presenter = find("alertPresenter");
        QObject *alert = find("alert");
        QQuickItem *opener = m_window->activeFocusItem();
        QVERIFY(opener);
        QSignalSpy acceptSpy(alert, SIGNAL(accepted()));
        presenter->setProperty("isPresented", true);
        QTRY_VERIFY_WITH_TIMEOUT(presenter->property("opened").toBool(), kPatienceMs);
        auto fieldText = [&](int i) {
            // Reads a field's bound text through the alert's textFields list property.
            return QQmlListReference(alert, "textFields").at(i)->property("text").toString();
        };
        // The first field has focus and shows nothing although its binding holds "kept".
        auto *editor = m_window->activeFocusItem();
        QCOMPARE(editor->property("text").toString(), QString());
        QCOMPARE(fieldText(0), QStringLiteral("kept"));
        // Down moves to the second field; the typed letters reach only that field's binding while
        // the first still holds "kept".
        QTest::keyClick(m_window.get(), Qt::Key_Down);
        for (const char c : {'a', 'b', 'c'})
            QTest::keyClick(m_window.get(), c);
        QCOMPARE(fieldText(1), QStringLiteral("abc"));
        QCOMPARE(fieldText(0), QStringLiteral("kept"));

        // Cancel: nothing runs, the alert goes, focus is back.
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!presenter->property("opened").toBool(), kPatienceMs);
        QVERIFY(!presenter->property("isPresented").toBool());
        QCOMPARE(acceptSpy.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->activeFocusItem(), opener, kPatienceMs);

        // Accept (Down from the last field reaches it): isPresented is already false when it runs.
        presenter->setProperty("isPresented", true);
        QTRY_VERIFY_WITH_TIMEOUT(presenter->property("opened").toBool(), kPatienceMs);
        QCOMPARE(m_window->activeFocusItem()->property("text").toString(), QString());
        // The slot records isPresented at the moment the handler runs, which the spy cannot
        // capture because it only counts.
        connect(alert, SIGNAL(accepted()), this, SLOT(noteAccepted()));
        m_presenter = presenter;
        // From the first field, the first Down reaches the second field and the second Down
        // reaches the accept button.
        QTest::keyClick(m_window.get(), Qt::Key_Down);
        QTest::keyClick(m_window.get(), Qt::Key_Down);
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QCOMPARE(acceptSpy.count(), 1);
        // 0 means isPresented was already false inside the handler; -1 would mean the handler
        // never ran.
        QCOMPARE(m_presentedAtAccept, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!presenter->property("opened").toBool(), kPatienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->activeFocusItem(), opener, kPatienceMs);
    }

public Q_SLOTS:
    // Runs synchronously inside the accepted signal, so it sees the presenter's state at that
    // exact moment.
    void noteAccepted() { m_presentedAtAccept = m_presenter->property("isPresented").toBool() ? 1 : 0; }

private:
    QObject *m_presenter = nullptr;
    // -1 means noteAccepted has not run.
    int m_presentedAtAccept = -1;
};

// A full GUI application is needed because the test opens a real window.
QTEST_MAIN(TestViewsGallery)
#include "tst_viewsgallery.moc"
