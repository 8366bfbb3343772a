// The title page's play flow on the fake catalogue, ČSFD and Webshare with a real watch-history
// file and keychain: the state table, the progress saves, the related titles and the stream sheet;
// the info panel's year line and ratings, and the cast row's texts.
#include "DetailFixture.h"
#include "Tavio_tvOS/detail/CastsSectionModel.h"
#include "Tavio_tvOS/detail/FanartInfoPanelModel.h"
#include "Tavio_tvOS/detail/ShowDetailViewModel.h"
#include "Tavio_tvOS/detail/StreamsListScreenViewModel.h"
#include "Tavio_tvOS/detail/TVShowSectionsViewModel.h"
#include "Tavio_tvOS/player/VLCInstance.h"
#include "Tavio_tvOS/player/VLCPlayerScreenViewModel.h"
#include "Tavio_tvOS/services/CSFDService.h"
#include "platform/testing/Recorder.h"
#include "tests/WSKit/WebshareFixture.h"
#include "tests/fakes/FakeCatalogue.h"
#include "tests/fakes/FakeWebshare.h"
#include "tests/tools/Patience.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <thread>

using namespace tavio;
using namespace Qt::StringLiterals;
using detailtest::RecordSpec;
using fakes::FakeCatalogue;
using platform::testing::Recorder;
using tavio::test::kPatienceMs;

namespace {

// The link every openPlayer call below is given; the expected modal texts are built from its
// string form, so a test compares the exact URL the page passed on.
const QUrl kLink(QStringLiteral("http://127.0.0.1:9/range/clip.mp4"));

// A ČSFD page whose related block links one set of ids and whose similar block another.
QByteArray csfdPage(const QStringList &related, const QStringList &similar) {
    // Builds a page with two lists: the ids in the "related" section and the ids in the "box
    // similar" div. Each id becomes an item linking "/film/<id>-nazev/" whose text is the id, so
    // {"10135", "8365"} gives two items in the first list. An empty list leaves its ul empty.
    QString html = QStringLiteral("<html><body><section class=\"related\"><ul>");
    for (const QString &id : related)
        html += QStringLiteral("<li><a href=\"/film/%1-nazev/\">%1</a></li>").arg(id);
    html += QStringLiteral("</ul></section><div class=\"box similar\"><ul>");
    for (const QString &id : similar)
        html += QStringLiteral("<li><a href=\"/film/%1-nazev/\">%1</a></li>").arg(id);
    html += QStringLiteral("</ul></div></body></html>");
    // The UTF-8 bytes are what the fake serves, under a content type that names that charset.
    return html.toUtf8();
}

// Turns a modal state into one comparable string, so a test can record a sequence of states as a
// QStringList. A progress of 0.4f goes through QString::number's six significant digits and prints
// "0.4", and 0.9499f prints "0.9499"; with no progress it prints "nil".
QString modalText(const ModalViewState &state) {
    switch (state.kind) {
    case ModalViewState::Kind::streamList:
        return QStringLiteral("streamList(%1)").arg(state.id);
    case ModalViewState::Kind::player:
        return QStringLiteral("player(%1, %2)")
            .arg(state.url.toString(), state.progress ? QString::number(*state.progress) : QStringLiteral("nil"));
    // The none case breaks out of the switch to the final return, which is also what any kind
    // outside the three listed would give.
    case ModalViewState::Kind::none:
        break;
    }
    return QStringLiteral("none");
}

} // namespace

// Every slot shares one fake service and its fakes, the app environment and the login, all set up
// once in initTestCase. init reopens the history and clears the fake's scripts and request log
// before each slot, so the request counts and hits a test checks are its own.
class TestShowDetail : public QObject {
    Q_OBJECT

    fakes::FakeService m_service; // the catalogue, Webshare and ČSFD hosts on one loopback port
    // Made in initTestCase only after the service listens, because both fakes register their
    // routes on it.
    std::unique_ptr<FakeCatalogue> m_catalogue;
    std::unique_ptr<fakes::FakeWebshare> m_webshare;
    // Holds the app data the page models are built on, and the watch history they save to.
    detailtest::AppEnv m_env;

    // The four fixtures: movie "m1", show "tv1", season "s1" of "tv1" numbered 1, and episode "e3"
    // of "tv1", season 1, number 3. The upsert test reads the 3 back as the episode's number.
    const MirelKit::VxShow m_movie = detailtest::show(RecordSpec(QStringLiteral("m1")));
    const MirelKit::VxShow m_tvShow = detailtest::show(RecordSpec(QStringLiteral("tv1"), QStringLiteral("tvshow")));
    const MirelKit::VxSeason m_season = detailtest::season(QStringLiteral("s1"), QStringLiteral("tv1"), 1, 8);
    const MirelKit::VxEpisode m_episode = detailtest::episode(QStringLiteral("e3"), QStringLiteral("tv1"), 1, 3);

    // Each test gets its own page model over the shared app data; the unique_ptr destroys it when
    // the slot ends.
    std::unique_ptr<ShowDetailViewModel> detail(const MirelKit::VxShow &show) {
        return std::make_unique<ShowDetailViewModel>(show, m_env.appData);
    }
    // A null record means the item carries no saved progress, the state of a title never watched.
    PlayableItem movieItem(std::shared_ptr<WatchedShowData> record = nullptr) const {
        return PlayableItem::rootShow({m_movie, std::move(record)});
    }
    // The episode item also carries m_season, which the save path uses to link the record to its
    // season and show.
    PlayableItem episodeItem(std::shared_ptr<WatchedEpisodeData> record = nullptr) const {
        return PlayableItem::episode({m_episode, std::move(record)}, m_season);
    }

    // The page's stream sheet for a title with streams, fetched, whose first stream's file link is
    // answered 300 ms after it is asked for; null when the streams did not come.
    StreamsListScreenViewModel *sheetWithSlowLink(ShowDetailViewModel &model) {
        // Pelíšky is the catalogue title that has streams, so the sheet's fetch returns a list to
        // choose from.
        model.setPlayingItem(PlayableItem::rootShow(
            {detailtest::show(RecordSpec(QString::fromLatin1(FakeCatalogue::kPelisky))), nullptr}));
        StreamsListScreenViewModel *streams = model.streamsViewModel();
        // The spy is made before fetchStreams so a reply that comes quickly is not missed.
        QSignalSpy changed(streams, &StreamsListScreenViewModel::videoStreamsChanged);
        streams->fetchStreams();
        if (!changed.wait(10000) || streams->videoStreams().isEmpty())
            return nullptr;
        // The file link is scripted only now, after the streams are known, because it has to name
        // the first stream's ident. The 300 ms delay leaves the request pending long enough for a
        // test to act while it is open.
        const QString link = m_webshare->linkFor(*streams->videoStreams().first().ident());
        m_webshare->script(fakes::FakeWebshare::kFileLink,
                           fakes::FakeWebshare::xmlReply({{u"status"_s, u"OK"_s}, {u"link"_s, link}}).delayed(300));
        return streams;
    }

    // A movie whose catalogue record's body `change` edits first.
    static MirelKit::VxShow titleWith(const std::function<void(QJsonObject &)> &change) {
        // Starts from the fixture record for "panel", then edits a copy of its "_source" body.
        QJsonObject record = detailtest::record(RecordSpec(u"panel"_s));
        // toObject returns a copy, so the edited body has to be assigned back into the record, or
        // the change would be lost.
        QJsonObject source = record[u"_source"].toObject();
        change(source);
        record[u"_source"] = source;
        // The record goes through JSON text and the app's own decoder, so the title is built the
        // way a catalogue answer would be.
        auto decoded = platform::decodeJson<MirelKit::VxMedia>(QJsonDocument(record).toJson());
        // qFatal stops the whole run, because a fixture that does not decode would make every
        // later check in the file meaningless.
        if (!decoded.ok())
            qFatal("cannot decode a catalogue record: %s", qPrintable(decoded.error().description()));
        return MirelKit::VxShow(decoded.value());
    }

    // Every request the fake has had is answered, and a ČSFD lookup asked after that has come back
    // through the app's network thread and onto the main thread: what those answers set off has run.
    // The lookup's request is "/film/later".
    void waitUntilAnswersAreHandled() {
        // Waits until the fake has answered as many requests as it has received so far.
        QVERIFY(m_service.waitForAnswers(m_service.requestCount(), 20000));
        // This lookup itself adds the "/film/later" request, which is why the tests that expect no
        // traffic still count exactly one request. A QVERIFY here only returns from this helper;
        // the calling test goes on, though the failure is already recorded.
        Recorder<platform::Result<QStringList>> later(
            CSFDService().fetchRelated(u"later"_s, false).receiveOn(platform::mainScheduler()));
        QVERIFY(later.wait(20000));
    }

private slots:
    void initTestCase() {
        // Set before anything builds a player, so every VLC instance made in this run gets these
        // arguments.
        VLCInstance::setArguments({QStringLiteral("--aout=dummy")}); // for the players the page builds
        // The service has to listen first, since the fakes and the config below need its base URL.
        QVERIFY(m_service.listen());
        m_catalogue = std::make_unique<FakeCatalogue>(m_service);
        m_webshare = std::make_unique<fakes::FakeWebshare>(m_service);
        // The account the login at the end of this method signs in with.
        m_webshare->addAccount({wstest::kName, wstest::kEmail, QStringLiteral("Ab3.xY/9"), wstest::kHash});
        // Four Webshare files under different idents, all serving the same clip.
        m_webshare->addFile(QStringLiteral("Xk3pQ9wL2m"), QStringLiteral("clip.mp4"), wstest::kClip);
        m_webshare->addFile(QStringLiteral("Vb7nR4tY8c"), QStringLiteral("clip.mp4"), wstest::kClip);
        m_webshare->addFile(QStringLiteral("Hq2sD6fG1z"), QStringLiteral("clip.mp4"), wstest::kClip);
        m_webshare->addFile(QStringLiteral("Lm5kJ8hN3x"), QStringLiteral("clip.mp4"), wstest::kClip);
        m_env.start(m_service.baseUrl());
        // Both hosts point at the same fake, so the catalogue, Webshare and ČSFD all answer on one
        // port.
        platform::Config::setForTesting(QStringLiteral("services/webshare"), m_service.baseUrl().toString());
        platform::Config::setForTesting(QStringLiteral("services/csfd"), m_service.baseUrl().toString());
        // The related titles of the fixtures' Pelíšky (ČSFD 4851): Kolja (1996) and Obecná škola
        // (1991) as related, Popelka (1973) as similar.
        m_service.route("/film/4851", fakes::Reply::withBody(csfdPage({QStringLiteral("10135"), QStringLiteral("8365")},
                                                                      {QStringLiteral("7698")}),
                                                             "text/html; charset=utf-8"));
        // A stream list with a stream that has no ident.
        m_service.route("/api/media/noident/streams",
                        fakes::Reply::withBody(R"({"data":[{"_id":"x1","size":1000,"video":[{"width":1280}]}]})"));
        // One login for the whole run; the stream-link tests depend on this session. The recorder
        // must see exactly one value, true.
        Recorder<bool> login(m_env.appData->webshare->connect(wstest::kName, wstest::kPassword, true));
        QVERIFY(login.wait(10000));
        QCOMPARE(login.values(), QList<bool>{true});
    }
    // Runs before every test slot.
    void init() {
        m_env.openHistory();
        // Drops any file-link reply an earlier test scripted, so each test starts with the fake's
        // default answers.
        m_webshare->clearScripts();
        m_service.clearRequests();
    }

    // ---- the play-flow state table ----

    void newModelIsAtRest() {
        // Registered before the model is built, because the line is logged when the model is
        // constructed; QTest also reports it if the message never comes.
        QTest::ignoreMessage(QtInfoMsg, "[SHOW-DETAIL] Init");
        const auto model = detail(m_movie);
        QCOMPARE(model->modalViewState(), ModalViewState::none());
        QVERIFY(!model->playingItem());
        QVERIFY(!model->itemToPlayByPlayButton());
        QVERIFY(model->relatedShows().isEmpty());
        QVERIFY(!model->error());
        QVERIFY(!model->sectionsViewModel());
        // Drains all traffic, then shows that the page sent nothing of its own at construction:
        // only the helper's lookup was seen.
        waitUntilAnswersAreHandled();
        QCOMPARE(m_service.requests().size(), 1); // the later lookup's alone
        QCOMPARE(m_service.lastRequest().path(), "/film/later");
    }

    void playingItemDrivesTheModalState_data() {
        // Each entry is one setPlayingItem call, applied in order.
        QTest::addColumn<QList<int>>("assignments"); // 0 nil, 1 the movie, 2 the episode
        QTest::addColumn<QStringList>("states");
        QTest::newRow("movie") << QList<int>{1} << QStringList{u"streamList(m1)"_s};
        QTest::newRow("same item twice") << QList<int>{1, 1} << QStringList{u"streamList(m1)"_s, u"streamList(m1)"_s};
        QTest::newRow("then nil") << QList<int>{1, 0} << QStringList{u"streamList(m1)"_s, u"none"_s};
        QTest::newRow("an episode plays by its own id") << QList<int>{2} << QStringList{u"streamList(e3)"_s};
        QTest::newRow("nil at rest") << QList<int>{0} << QStringList{u"none"_s};
    }
    void playingItemDrivesTheModalState() {
        QFETCH(QList<int>, assignments);
        QFETCH(QStringList, states);
        // The show page is used even for the movie, because the modal's id comes from the item
        // that is set, not from the page's own title.
        const auto model = detail(m_tvShow);
        QStringList seen;
        // The model is the connection's context, so the lambda is dropped with the model and never
        // writes to seen after the slot ends.
        connect(model.get(), &ShowDetailViewModel::modalViewStateChanged, model.get(),
                [&] { seen.append(modalText(model->modalViewState())); });
        // Each assignment must emit once, even the same item twice in a row, or nil on a model
        // already at rest; "then nil" ends in none.
        for (int a : assignments)
            model->setPlayingItem(a == 0 ? std::nullopt : std::optional(a == 1 ? movieItem() : episodeItem()));
        QCOMPARE(seen, states);
    }

    void openPlayerResumesAtTheSavedFraction_data() {
        // Column "item": 0 leaves no playing item, 1 plays the movie, 2 the episode.
        QTest::addColumn<int>("item");     // 0 none, 1 movie, 2 episode
        QTest::addColumn<float>("stored"); // < 0: no record
        QTest::addColumn<QString>("state");
        // With no playing item, openPlayer leaves the state at none, whatever progress is stored.
        QTest::newRow("no playing item") << 0 << 0.4f << u"none"_s;
        QTest::newRow("movie without record") << 1 << -1.0f << u"player(%1, nil)"_s.arg(kLink.toString());
        QTest::newRow("movie at 0.4") << 1 << 0.4f << u"player(%1, 0.4)"_s.arg(kLink.toString());
        // "Start again" and "Play again": a finished record starts from the beginning.
        QTest::newRow("finished movie") << 1 << 1.0f << u"player(%1, nil)"_s.arg(kLink.toString());
        // These rows put the restart line at 0.95: 0.95 and above open with nil progress, while
        // 0.9499 resumes and prints as "0.9499".
        QTest::newRow("movie just finished") << 1 << 0.95f << u"player(%1, nil)"_s.arg(kLink.toString());
        QTest::newRow("movie just short of it") << 1 << 0.9499f << u"player(%1, 0.9499)"_s.arg(kLink.toString());
        QTest::newRow("episode at 0.25") << 2 << 0.25f << u"player(%1, 0.25)"_s.arg(kLink.toString());
        QTest::newRow("finished episode") << 2 << 0.97f << u"player(%1, nil)"_s.arg(kLink.toString());
    }
    void openPlayerResumesAtTheSavedFraction() {
        QFETCH(int, item);
        QFETCH(float, stored);
        QFETCH(QString, state);
        const auto model = detail(m_tvShow);
        // A negative stored value makes no record; otherwise the history records that fraction
        // with time 10 before the item is set.
        if (item == 1) {
            model->setPlayingItem(movieItem(stored < 0 ? nullptr : m_env.history().updateShow(m_movie, stored, 10)));
        } else if (item == 2) {
            // The episode rows always go through upsert, with the season passed, so the record has
            // its parents.
            model->setPlayingItem(episodeItem(m_env.history().upsert(m_episode, m_season, stored, 10)));
        }
        model->openPlayer(kLink);
        QCOMPARE(modalText(model->modalViewState()), state);
        // Opening the player keeps the playing item, except when there was none to begin with.
        QCOMPARE(model->playingItem().has_value(), item != 0);
    }

    // Closing the player before its report keeps the item, so the late report still saves, once.
    void dismissedCoverKeepsTheItemForALateFinish() {
        const auto model = detail(m_movie);
        model->setPlayingItem(movieItem());
        model->openPlayer(kLink);
        // Dismissing clears the modal but, as the next check shows, not the playing item.
        model->dismissModal();
        QCOMPARE(model->modalViewState(), ModalViewState::none());
        QVERIFY(model->playingItem());

        // The spy counts one emission for each write to the history.
        QSignalSpy saves(&m_env.history(), &WatchedDataService::changed);
        model->saveProgress(0.5f, 3000);
        QCOMPARE(saves.size(), 1);
        // The save went to the movie's own id.
        const auto record = m_env.history().fetchShow(QStringLiteral("m1")).value();
        QVERIFY(record);
        QCOMPARE(record->progress(), 0.5f);
        // The save consumes the playing item, which is why the second report finds nothing to
        // save.
        QVERIFY(!model->playingItem());
        model->saveProgress(0.9f, 5000); // a second report: nothing
        QCOMPARE(saves.size(), 1);
        // The record still reads 0.5, so the late report neither wrote nor changed it.
        QCOMPARE(record->progress(), 0.5f);
    }

    // ---- the saves ----

    void movieProgressIsCreatedOrUpdatedWithOneSave_data() {
        QTest::addColumn<bool>("existing");
        QTest::newRow("no record") << false;
        QTest::newRow("a record") << true;
    }
    void movieProgressIsCreatedOrUpdatedWithOneSave() {
        QFETCH(bool, existing);
        std::shared_ptr<WatchedShowData> before;
        // The existing record starts at 0.1 with time 100, so the update can be seen to replace
        // both.
        if (existing)
            before = m_env.history().updateShow(m_movie, 0.1f, 100);
        const auto stamp = before ? before->lastUpdated() : QDateTime();
        // A short wait, so a later update gets a strictly later lastUpdated than the saved stamp.
        QTest::qWait(5);
        const auto model = detail(m_movie);
        // headerAppeared works out the Play item: the movie, carrying its record when one exists.
        model->headerAppeared();
        QCOMPARE(model->itemToPlayByPlayButton(), std::optional(movieItem(before)));
        model->play();
        model->openPlayer(kLink);

        QSignalSpy saves(&m_env.history(), &WatchedDataService::changed);
        model->saveProgress(0.5f, 4200);
        QCOMPARE(saves.size(), 1);
        // Exactly one show record, so the save updated the old record rather than adding a second.
        const auto shows = m_env.history().container().fetch(WatchedShowData::fetchRequest()).value();
        QCOMPARE(shows.size(), 1);
        const auto record = shows.first();
        if (existing) {
            // With a record already there, the save keeps the same record object and only moves
            // its timestamp on.
            QCOMPARE(record, before);
            QVERIFY(record->lastUpdated() > stamp);
        }
        QCOMPARE(record->type(), QStringLiteral("movie"));
        QVERIFY(record->seasons().isEmpty());
        QCOMPARE(record->progress(), 0.5f);
        // The time is stored as a double; 4200 comes straight from the save call.
        QCOMPARE(record->time(), 4200.0);
        // After the save, Play points at the movie carrying the record just written.
        QCOMPARE(model->itemToPlayByPlayButton(), std::optional(movieItem(record)));
        QCOMPARE(model->modalViewState(), ModalViewState::none());
        QVERIFY(!model->playingItem());
    }

    void episodeProgressGoesThroughUpsert() {
        const auto model = detail(m_tvShow);
        // The chosen episode becomes the playing item, which is what lets openPlayer and the save
        // below act on it.
        model->selectEpisode({m_episode, nullptr}, m_season);
        QVERIFY(!model->itemToPlayByPlayButton()); // a chosen episode does not change what Play starts
        model->openPlayer(kLink);
        model->saveProgress(0.3f, 900);
        // The saved record links up to season "s1" and show "tv1", so upsert made or joined the
        // parents from the episode and season it was given.
        const auto record = m_env.history().fetchEpisode(QStringLiteral("e3")).value();
        QVERIFY(record);
        QCOMPARE(record->progress(), 0.3f);
        QCOMPARE(record->number(), 3);
        QCOMPARE(record->season()->id(), QStringLiteral("s1"));
        QCOMPARE(record->season()->show()->id(), QStringLiteral("tv1"));
        // Only the save, not the choice, makes the episode the Play item, now with its new record.
        QCOMPARE(model->itemToPlayByPlayButton(), std::optional(episodeItem(record)));
        QCOMPARE(model->modalViewState(), ModalViewState::none());
    }

    // The player may report from its own thread: the write still happens on the main thread.
    void progressFromAnotherThreadIsSavedOnTheMainThread() {
        const auto model = detail(m_movie);
        model->setPlayingItem(movieItem());
        model->openPlayer(kLink);
        // join returns before the write; the write runs only once the main thread's event loop
        // turns, which the QTRY loop below drives.
        std::thread([&model] { model->saveProgress(0.7f, 700); }).join();
        QTRY_VERIFY_WITH_TIMEOUT(!model->playingItem(), kPatienceMs);
        const auto record = m_env.history().fetchShow(QStringLiteral("m1")).value();
        QVERIFY(record);
        QCOMPARE(record->progress(), 0.7f);
    }

    void playNeedsAPlayItem_data() {
        QTest::addColumn<QString>("mediaType");
        QTest::newRow("tvshow before its sections chose") << u"tvshow"_s;
        QTest::newRow("season") << u"season"_s;
        QTest::newRow("episode") << u"episode"_s;
    }
    void playNeedsAPlayItem() {
        QFETCH(QString, mediaType);
        // A title of each type that offers nothing to play at once.
        const auto model = detail(detailtest::show(RecordSpec(QStringLiteral("x1"), mediaType)));
        model->headerAppeared();
        model->play();
        QVERIFY(!model->itemToPlayByPlayButton());
        QCOMPARE(model->modalViewState(), ModalViewState::none());
        // Only a show page builds its sections model, and that model is what later picks the
        // episode Play starts.
        QCOMPARE(model->sectionsViewModel() != nullptr, mediaType == u"tvshow"_s);
    }

    // The sections write the Play item through the page; Play then opens the episode's streams.
    void sectionsSetTheEpisodePlayItem() {
        const auto model = detail(m_tvShow);
        // A show page has its sections model right after construction, for the show's own id.
        TVShowSectionsViewModel *sections = model->sectionsViewModel();
        QVERIFY(sections);
        QCOMPARE(sections->tvShowID(), QStringLiteral("tv1"));
        // The history holds no record for "tv1" yet, so the sections see no watched data.
        QVERIFY(!sections->watchedShowData());
        // An item written from outside, the way the sections write it; Play then opens that
        // episode's streams.
        model->setItemToPlayByPlayButton(episodeItem());
        model->play();
        QCOMPARE(model->modalViewState(), ModalViewState::streamList(QStringLiteral("e3")));
    }

    // ---- related titles ----

    void relatedSortTable_data() {
        // Column "years": each entry gives one title whose id is its index; 0 leaves the title
        // without a year.
        QTest::addColumn<QList<int>>("years"); // 0: no year
        QTest::addColumn<QList<int>>("order"); // indexes into the input
        // Years 2010, 1999, 2005 sort to indexes 1 (1999), 2 (2005), 0 (2010).
        QTest::newRow("ascending") << QList<int>{2010, 1999, 2005} << QList<int>{1, 2, 0};
        // The yearless title at index 1 stays in place, and 2010 and 1999 cannot cross it, so
        // nothing moves.
        QTest::newRow("a missing year stops every move") << QList<int>{2010, 0, 1999} << QList<int>{0, 1, 2};
        QTest::newRow("ties keep the catalogue order") << QList<int>{2000, 1990, 2000, 1990} << QList<int>{1, 3, 0, 2};
        // Yearless titles at 0 and 3 stay put and split the list into runs sorted on their own:
        // [2010, 2005] gives 2, 1 and [2001, 1999] gives 5, 4.
        QTest::newRow("moves up to a missing year")
            << QList<int>{0, 2010, 2005, 0, 2001, 1999} << QList<int>{0, 2, 1, 3, 5, 4};
        QTest::newRow("one") << QList<int>{0} << QList<int>{0};
        QTest::newRow("none") << QList<int>{} << QList<int>{};
        // Longer than the library's insertion-sort threshold: still the same rule.
        QList<int> years, order;
        // Years fall from 3000 as the index rises, with index 35 yearless; each side of 35
        // therefore comes out reversed: 34 down to 0, then 35, then 69 down to 36.
        for (int i = 0; i < 70; ++i)
            years.append(i == 35 ? 0 : 3000 - i);
        for (int i = 34; i >= 0; --i)
            order.append(i);
        order.append(35);
        for (int i = 69; i >= 36; --i)
            order.append(i);
        QTest::newRow("70 titles around a missing year") << years << order;
    }
    void relatedSortTable() {
        QFETCH(QList<int>, years);
        QFETCH(QList<int>, order);
        QList<MirelKit::VxShow> shows;
        for (int i = 0; i < years.size(); ++i) {
            RecordSpec spec(QString::number(i));
            // A year is set only when the row gives one, so 0 really leaves the title without a
            // year.
            if (years.at(i))
                spec.withYear(years.at(i));
            shows.append(detailtest::show(spec));
        }
        QStringList ids;
        // Ids are compared rather than whole titles, so a failure prints the order that was
        // produced.
        for (const auto &show : ShowDetailViewModel::sortedByYear(shows))
            ids.append(show.id());
        QStringList expected;
        for (int i : order)
            expected.append(QString::number(i));
        QCOMPARE(ids, expected);
    }

    // Thousands of titles sort at once, not in the minutes a quadratic sort took, by the same rule.
    void relatedSortOfManyTitles() {
        QList<MirelKit::VxShow> shows;
        for (int i = 0; i < 4000; ++i) {
            RecordSpec spec(QString::number(i));
            // Years are 4000 minus i mod 1000, so each block of 1000 runs down from 4000 to 3001,
            // and the titles at 500, 1500, 2500 and 3500 have no year.
            if (i % 1000 != 500)
                spec.withYear(4000 - i % 1000);
            shows.append(detailtest::show(spec));
        }
        QElapsedTimer clock;
        clock.start();
        const QList<MirelKit::VxShow> sorted = ShowDetailViewModel::sortedByYear(shows);
        // The elapsed time goes into the failure message; anything under 10 s passes.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(sorted.size(), shows.size());
        for (int i = 0; i < sorted.size(); ++i) {
            if (!shows.at(i).year()) { // stays where it was
                QCOMPARE(sorted.at(i).id(), shows.at(i).id());
                continue;
            }
            // Neighbours are compared only when both have a year, so the titles right after a
            // fixed yearless one are not compared with it.
            if (i > 0 && sorted.at(i - 1).year())
                QVERIFY(*sorted.at(i - 1).year() <= *sorted.at(i).year());
        }
    }

    void relatedTitlesComeFromCsfdThenTheCatalogue_data() {
        QTest::addColumn<QString>("mediaType");
        QTest::addColumn<QStringList>("titles");
        // A movie takes the related block, ordered by year: Obecná škola (1991) before Kolja
        // (1996).
        QTest::newRow("movie: related block, by year")
            << u"movie"_s << QStringList{FakeCatalogue::kObecnaSkola, FakeCatalogue::kKolja};
        QTest::newRow("tvshow: similar block") << u"tvshow"_s << QStringList{FakeCatalogue::kPopelka};
    }
    void relatedTitlesComeFromCsfdThenTheCatalogue() {
        QFETCH(QString, mediaType);
        QFETCH(QStringList, titles);
        // The ČSFD id 4851 is the one routed to the fixture page in initTestCase.
        const auto model = detail(detailtest::show(
            RecordSpec(QStringLiteral("r1"), mediaType).withYear(1999).withCsfd(QStringLiteral("4851"))));
        QSignalSpy related(model.get(), &ShowDetailViewModel::relatedShowsChanged);
        model->loadRelated();
        QVERIFY(related.wait(10000));
        QStringList seen;
        for (const auto &show : model->relatedShows())
            seen.append(show.id());
        QCOMPARE(seen, titles);
        // The ČSFD ids are resolved through the catalogue's service filter, asked for service
        // "csfd", every type and the first page.
        const auto lookup = m_service.requests("/api/media/filter/service").first();
        QVERIFY(lookup.queryItems().contains({u"service"_s, u"csfd"_s}));
        QVERIFY(lookup.queryItems().contains({u"type"_s, u"*"_s}));
        QVERIFY(lookup.queryItems().contains({u"page"_s, u"1"_s}));
    }

    void everyAppearanceLooksUpAgainAndTheLastAnswerStays() {
        const auto model = detail(detailtest::show(
            RecordSpec(QStringLiteral("r1"), u"movie"_s).withYear(1999).withCsfd(QStringLiteral("4851"))));
        QSignalSpy related(model.get(), &ShowDetailViewModel::relatedShowsChanged);
        // Two lookups without waiting: each reaches ČSFD and the catalogue, and each emits once.
        model->loadRelated();
        model->loadRelated();
        QTRY_COMPARE_WITH_TIMEOUT(related.size(), 2, 10000);
        QCOMPARE(m_service.hits("/film/4851"), 2);
        QCOMPARE(m_service.hits("/api/media/filter/service"), 2);
        // After both answers the list still holds the two related titles.
        QCOMPARE(model->relatedShows().size(), 2);
    }

    void relatedFailures_data() {
        QTest::addColumn<bool>("catalogueFails"); // else ČSFD fails
        QTest::newRow("catalogue: error set, list kept") << true;
        QTest::newRow("ČSFD: nothing changes") << false;
    }
    void relatedFailures() {
        QFETCH(bool, catalogueFails);
        const auto model = detail(detailtest::show(
            RecordSpec(QStringLiteral("r1"), u"movie"_s).withYear(1999).withCsfd(QStringLiteral("4851"))));
        QSignalSpy related(model.get(), &ShowDetailViewModel::relatedShowsChanged);
        model->loadRelated();
        QVERIFY(related.wait(10000));
        // The list from a good first lookup, which neither failure may change.
        const auto before = model->relatedShows();
        QCOMPARE(before.size(), 2);

        QSignalSpy errors(model.get(), &ShowDetailViewModel::errorChanged);
        if (catalogueFails)
            m_catalogue->requireAccessToken(u"another token"_s); // every catalogue request is refused
        else
            m_service.route("/film/4851", fakes::Reply::withStatus(500));
        // Catalogue hits so far, so the ČSFD failure case can show no new catalogue request was
        // made.
        const int catalogueHits = m_service.hits("/api/media/filter/service");
        model->loadRelated();
        if (catalogueFails) {
            QVERIFY(errors.wait(10000));
            QVERIFY(model->error());
        } else {
            // Waits until the second ČSFD request has arrived, then drains its answer before
            // checking that nothing followed it.
            QTRY_COMPARE_WITH_TIMEOUT(m_service.hits("/film/4851"), 2, 10000);
            waitUntilAnswersAreHandled();
            QCOMPARE(m_service.hits("/api/media/filter/service"), catalogueHits);
            QVERIFY(!model->error());
        }
        // In both cases the list is the old one, and relatedShowsChanged fired only for the first
        // lookup.
        QCOMPARE(model->relatedShows(), before);
        QCOMPARE(related.size(), 1);

        // Undoes the token rule and the failing route, so later tests see the fakes as
        // initTestCase set them up.
        m_catalogue->requireAccessToken({});
        m_service.route("/film/4851",
                        fakes::Reply::withBody(csfdPage({u"10135"_s, u"8365"_s}, {u"7698"_s}), "text/html"));
    }

    void noCsfdIdLooksNothingUp() {
        // m_movie has no ČSFD id, so loadRelated has nothing to ask for.
        const auto model = detail(m_movie);
        model->loadRelated();
        waitUntilAnswersAreHandled();
        QCOMPARE(m_service.requests().size(), 1); // the later lookup's alone
        QCOMPARE(m_service.lastRequest().path(), "/film/later");
    }

    // ---- the stream sheet ----

    void streamSheetListsTheRankedStreamsOfTheItem() {
        const auto model = detail(m_tvShow);
        model->setPlayingItem(PlayableItem::rootShow(
            {detailtest::show(RecordSpec(QString::fromLatin1(FakeCatalogue::kPelisky))), nullptr}));
        StreamsListScreenViewModel *streams = model->streamsViewModel();
        QVERIFY(streams);
        QCOMPARE(streams->showID(), QString::fromLatin1(FakeCatalogue::kPelisky));
        // Asking again returns the same object while the sheet is up, not a fresh model.
        QCOMPARE(model->streamsViewModel(), streams); // one model while the sheet is up
        QVERIFY(streams->videoStreams().isEmpty());
        QSignalSpy changed(streams, &StreamsListScreenViewModel::videoStreamsChanged);
        streams->fetchStreams();
        QVERIFY(changed.wait(10000));

        // The same streams fetched straight from the service, so their ranked order can be
        // compared with the sheet's list.
        Recorder<MirelKit::VxVideoStreams> direct(m_env.appData->vxService->getStreams(FakeCatalogue::kPelisky));
        QVERIFY(direct.wait(10000));
        const auto ranked = direct.values().first().getSortedData();
        QCOMPARE(streams->videoStreams(), ranked);
        QStringList labels;
        for (const auto &stream : ranked)
            labels.append(stream.getStreamInfo(false));
        QCOMPARE(streams->streamLabels(), labels);
    }

    void emptyStreamListShowsTheEmptyStateText() {
        // Popelka has no streams here, and the sheet gets an empty callback because nothing is
        // selected.
        StreamsListScreenViewModel streams(QString::fromLatin1(FakeCatalogue::kPopelka), {});
        QSignalSpy errors(&streams, &StreamsListScreenViewModel::errorReceived);
        QSignalSpy changed(&streams, &StreamsListScreenViewModel::videoStreamsChanged);
        streams.fetchStreams();
        QVERIFY(changed.wait(10000));
        QVERIFY(streams.videoStreams().isEmpty());
        QCOMPARE(errors.size(), 0);
        // 85 is the UTF-8 byte length, so the emoji and the spaces around the line break are
        // checked byte for byte.
        QCOMPARE(streams.emptyText().toUtf8().size(), 85);
        QCOMPARE(streams.emptyText(),
                 u"We did not find any streams? 😟 \n If you are in TV Shows try to pick some episode. "_s);
        // Registered here because the sheet is destroyed, and logs the line, when the slot
        // returns.
        QTest::ignoreMessage(QtInfoMsg, "[DEINIT] Streams");
    }

    void failedStreamLoadIsShownAndKeepsTheList() {
        // An id the catalogue does not know makes the fetch fail; the error text must not be
        // empty.
        StreamsListScreenViewModel streams(QStringLiteral("unknown-id"), {});
        QSignalSpy errors(&streams, &StreamsListScreenViewModel::errorReceived);
        streams.fetchStreams();
        QVERIFY(errors.wait(10000));
        QVERIFY(!errors.first().first().toString().isEmpty());
        QVERIFY(streams.videoStreams().isEmpty());
        QTest::ignoreMessage(QtInfoMsg, "[DEINIT] Streams");
    }

    // A chosen stream: the player is built while its link is asked for; the link, queued to the page,
    // goes to that player as the page turns to it.
    void chosenStreamOpensThePlayerWithItsLink() {
        const auto model = detail(m_movie);
        StreamsListScreenViewModel *streams = sheetWithSlowLink(*model);
        QVERIFY(streams);
        const QString ident = *streams->videoStreams().first().ident();
        // A QPointer, so the test can see when the page deletes the sheet's model.
        QPointer<StreamsListScreenViewModel> sheet(streams);
        QSignalSpy prepared(model.get(), &ShowDetailViewModel::playerPrepared);
        streams->selectAt(0);
        // The player exists from the moment of selection, but the signal only comes on a later
        // turn.
        QTRY_COMPARE_WITH_TIMEOUT(prepared.size(), 1, kPatienceMs); // on a later turn, once the request has gone out
        QPointer<VLCPlayerScreenViewModel> player = model->preparedPlayerViewModel();
        // The prepared player has no URL yet; the link is still pending.
        QVERIFY(player && player->control()->url().isEmpty());
        QCOMPARE(model->modal(), ShowDetailViewModel::StreamList);
        QVERIFY(!model->playerViewModel());

        // Compared as ints; within 10 s the delayed link arrives and the page turns to the player.
        QTRY_COMPARE_WITH_TIMEOUT(int(model->modal()), int(ShowDetailViewModel::Player), 10000);
        QCOMPARE(model->modalViewState().url.toString(), m_webshare->linkFor(ident));
        // The player shown is the one built before the link came, not a new one.
        QCOMPARE(model->playerViewModel(), player.data());
        QCOMPARE(player->control()->url().toString(), m_webshare->linkFor(ident));
        // Once shown, the player is no longer the prepared one, and the sheet's model is deleted
        // with the sheet.
        QVERIFY(!model->preparedPlayerViewModel());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet, kPatienceMs); // the sheet's model goes with the sheet
        // The playing item stays, so the player's report can still be saved.
        QVERIFY(model->playingItem());
    }

    // Closing the sheet while the link is asked for drops the player built for it.
    void closedSheetDropsThePlayerBuiltForTheLink() {
        const auto model = detail(m_movie);
        StreamsListScreenViewModel *streams = sheetWithSlowLink(*model);
        QVERIFY(streams);
        streams->selectAt(0);
        // Read right after the selection, with no wait: the prepared player is already there.
        QPointer<VLCPlayerScreenViewModel> player = model->preparedPlayerViewModel();
        QVERIFY(player);
        QTRY_VERIFY_WITH_TIMEOUT(m_service.hits(fakes::FakeWebshare::kFileLink) > 0, 10000); // the link is asked for
        // Dismissed while the link request is open, 300 ms before its answer.
        model->dismissModal();
        QVERIFY(!model->preparedPlayerViewModel());
        QTRY_VERIFY_WITH_TIMEOUT(!player, kPatienceMs);
        // After the delayed answer is handled, the page has stayed at none with no player.
        waitUntilAnswersAreHandled(); // the link's answer comes to nothing
        QCOMPARE(model->modal(), ShowDetailViewModel::None);
        QVERIFY(!model->playerViewModel());
    }

    void unusableStreamsCallNothingBack_data() {
        QTest::addColumn<QString>("showID");
        // Column "link": the file link the fake returns; empty means the fake's default answer.
        QTest::addColumn<QString>("link"); // scripted file link; empty: not scripted
        QTest::addColumn<bool>("loggedOut");
        QTest::addColumn<QString>("error"); // expected alert text; empty: no alert
        // A stream without an ident fails before any request, with this alert text.
        QTest::newRow("no ident") << u"noident"_s << QString() << false
                                  << u"The operation couldn’t be completed. (Tavio.StreamsListScreen.ViewModel."
                                     u"VLCViewModelError error 0.)"_s;
        // The ftp, file and non-URL rows do get an answer with a link, yet no callback and no
        // alert follow.
        QTest::newRow("ftp link") << QString::fromLatin1(FakeCatalogue::kPelisky) << u"ftp://127.0.0.1/clip.mp4"_s
                                  << false << QString();
        QTest::newRow("file link") << QString::fromLatin1(FakeCatalogue::kPelisky) << u"file:///etc/passwd"_s << false
                                   << QString();
        QTest::newRow("no URL") << QString::fromLatin1(FakeCatalogue::kPelisky) << u"not a link"_s << false
                                << QString();
        // Clearing the device identifier below makes the sheet report the missing login token
        // without asking for a link.
        QTest::newRow("no login token") << QString::fromLatin1(FakeCatalogue::kPelisky) << QString() << true
                                        << u"We miss your login token"_s;
    }
    void unusableStreamsCallNothingBack() {
        QFETCH(QString, showID);
        QFETCH(QString, link);
        QFETCH(bool, loggedOut);
        QFETCH(QString, error);
        if (!link.isEmpty())
            m_webshare->script(fakes::FakeWebshare::kFileLink,
                               fakes::FakeWebshare::xmlReply({{u"status"_s, u"OK"_s}, {u"link"_s, link}}));
        if (loggedOut)
            platform::Device::setIdentifierForVendorForTesting({});
        int called = 0;
        StreamsListScreenViewModel streams(showID, [&called](const QUrl &) { ++called; });
        QSignalSpy changed(&streams, &StreamsListScreenViewModel::videoStreamsChanged);
        QSignalSpy errors(&streams, &StreamsListScreenViewModel::errorReceived);
        streams.fetchStreams();
        QVERIFY(changed.wait(10000));
        // Link requests so far, so each row can tell whether its press sent one.
        const int linkRequests = m_service.hits(fakes::FakeWebshare::kFileLink);
        streams.selectAt(0);
        if (error.isEmpty()) {
            // Waits for the new link request, then drains its answer before checking that no alert
            // came.
            QTRY_VERIFY_WITH_TIMEOUT(m_service.hits(fakes::FakeWebshare::kFileLink) > linkRequests, 10000);
            waitUntilAnswersAreHandled();
            QCOMPARE(errors.size(), 0);
        } else {
            QVERIFY(errors.wait(10000));
            QCOMPARE(errors.first().first().toString(), error);
            QCOMPARE(m_service.hits(fakes::FakeWebshare::kFileLink), linkRequests); // no request made
        }
        // In every row the callback never ran.
        QCOMPARE(called, 0);
        // Puts an identifier back for the tests that follow.
        platform::Device::setIdentifierForVendorForTesting(u"5B0C7E1A-3F9D-4C2B-8E6A-1D2F3A4B5C6D"_s);
        QTest::ignoreMessage(QtInfoMsg, "[DEINIT] Streams");
    }

    void twoPressesTwoLinks() {
        QList<QUrl> links;
        StreamsListScreenViewModel streams(QString::fromLatin1(FakeCatalogue::kPelisky),
                                           [&links](const QUrl &url) { links.append(url); });
        QSignalSpy changed(&streams, &StreamsListScreenViewModel::videoStreamsChanged);
        streams.fetchStreams();
        QVERIFY(changed.wait(10000));
        // Two presses in a row give two links, one for each press, not one shared.
        streams.selectAt(0);
        streams.selectAt(1);
        QTRY_COMPARE_WITH_TIMEOUT(links.size(), 2, 10000);
        QTest::ignoreMessage(QtInfoMsg, "[DEINIT] Streams");
    }

    // Closing the sheet mid-lookup: nothing is called back.
    void closedSheetCallsNothingBack() {
        // The 300 ms delay leaves room to destroy the sheet while its link request is open.
        m_webshare->script(
            fakes::FakeWebshare::kFileLink,
            fakes::FakeWebshare::xmlReply({{u"status"_s, u"OK"_s}, {u"link"_s, kLink.toString()}}).delayed(300));
        int called = 0;
        auto streams = std::make_unique<StreamsListScreenViewModel>(QString::fromLatin1(FakeCatalogue::kPelisky),
                                                                    [&called](const QUrl &) { ++called; });
        QSignalSpy changed(streams.get(), &StreamsListScreenViewModel::videoStreamsChanged);
        streams->fetchStreams();
        QVERIFY(changed.wait(10000));
        streams->selectAt(0);
        QTRY_VERIFY_WITH_TIMEOUT(m_service.hits(fakes::FakeWebshare::kFileLink) > 0, 10000); // the link is asked for
        // Registered before reset, because destroying the sheet logs the line.
        QTest::ignoreMessage(QtInfoMsg, "[DEINIT] Streams");
        streams.reset();
        // The delayed answer arrives after the sheet is gone and must reach no callback.
        waitUntilAnswersAreHandled(); // its answer comes to nothing
        QCOMPARE(called, 0);
    }

    // ---- what the info panel and the cast row write ----

    // The year line is the year, " - " and the duration, each missing part empty; the ratings are
    // one row a rating the title has, in key order, "??" where its value is missing.
    void infoPanelWritesTheYearLineAndTheRatings_data() {
        // Each of the three columns is a JSON value; null leaves that field out of the record.
        QTest::addColumn<QJsonValue>("year");     // null: none
        QTest::addColumn<QJsonValue>("duration"); // null: none
        QTest::addColumn<QJsonValue>("ratings");  // null: none
        QTest::addColumn<QString>("yearLine");
        QTest::addColumn<QStringList>("rows");
        // Trakt has no rating; the others are turned into percentages: 8.9 gives "89 %", 7.8 "78
        // %", 6.5 "65 %".
        const QJsonObject four{{u"trakt"_s, QJsonObject{}},
                               {u"tmdb"_s, QJsonObject{{u"rating"_s, 6.5}}},
                               {u"imdb"_s, QJsonObject{{u"rating"_s, 7.8}}},
                               {u"csfd"_s, QJsonObject{{u"rating"_s, 8.9}, {u"votes"_s, 100}}}};
        // With neither part, the line is just the separator " - ".
        QTest::newRow("neither year nor duration, no ratings")
            << QJsonValue() << QJsonValue() << QJsonValue() << u" - "_s << QStringList();
        QTest::newRow("a year without duration, four ratings")
            << QJsonValue(2010) << QJsonValue() << QJsonValue(four) << u"2010 - "_s
            << QStringList{u"CSFD: 89 %"_s, u"IMDB: 78 %"_s, u"TMDB: 65 %"_s, u"TRAKT: ??"_s};
        // An empty ratings object gives no rows, the same as having no ratings at all.
        QTest::newRow("empty ratings") << QJsonValue(2010) << QJsonValue() << QJsonValue(QJsonObject()) << u"2010 - "_s
                                       << QStringList();
    }
    void infoPanelWritesTheYearLineAndTheRatings() {
        QFETCH(QJsonValue, year);
        QFETCH(QJsonValue, duration);
        QFETCH(QJsonValue, ratings);
        QFETCH(QString, yearLine);
        QFETCH(QStringList, rows);
        const FanartInfoPanelModel panel(titleWith([&](QJsonObject &source) {
            QJsonObject labels = source[u"info_labels"].toObject();
            // The fixture's own year and duration are removed first, so only the row's values
            // remain.
            labels.remove(u"year"_s);
            labels.remove(u"duration"_s);
            if (!year.isNull())
                labels[u"year"] = year;
            if (!duration.isNull())
                labels[u"duration"] = duration;
            source[u"info_labels"] = labels;
            // Ratings are removed, then set only when the row gives some.
            source.remove(u"ratings"_s);
            if (!ratings.isNull())
                source[u"ratings"] = ratings;
        }));
        QCOMPARE(panel.yearLine(), yearLine);
        QStringList shown;
        for (const QVariant &row : panel.ratings())
            shown.append(row.toMap()[u"key"_s].toString() + u": "_s + row.toMap()[u"value"_s].toString());
        QCOMPARE(shown, rows);
    }

    // A cast member's missing name or role reads "Unknown"; an empty name stays empty, and the cast
    // wall then searches for the empty name, never for "Unknown".
    void castRowReadsUnknownForWhatIsMissing_data() {
        QTest::addColumn<QJsonObject>("member");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("searched");
        QTest::newRow("both") << QJsonObject{{u"name"_s, u"Jiří Kodet"_s}, {u"role"_s, u"Kraus"_s}} << u"Jiří Kodet"_s
                              << u"Kraus"_s << u"Jiří Kodet"_s;
        // Neither field: both texts read "Unknown", yet the search name stays empty.
        QTest::newRow("neither") << QJsonObject{{u"order"_s, 1}} << u"Unknown"_s << u"Unknown"_s << QString();
        // An empty name is kept as an empty string, not turned into "Unknown"; the missing role
        // still is.
        QTest::newRow("an empty name, no role")
            << QJsonObject{{u"name"_s, u""_s}} << QString() << u"Unknown"_s << QString();
        QTest::newRow("no name, a role") << QJsonObject{{u"role"_s, u"Kraus"_s}} << u"Unknown"_s << u"Kraus"_s
                                         << QString();
    }
    void castRowReadsUnknownForWhatIsMissing() {
        QFETCH(QJsonObject, member);
        QFETCH(QString, name);
        QFETCH(QString, role);
        QFETCH(QString, searched);
        // The title's cast is replaced by this one member, so the model has exactly one row.
        const MirelKit::VxShow title = titleWith([&](QJsonObject &source) { source[u"cast"] = QJsonArray{member}; });
        const CastsSectionModel casts(title.cast());
        QCOMPARE(casts.rowCount(), 1);
        const QModelIndex row = casts.index(0);
        QCOMPARE(row.data(CastsSectionModel::NameRole).toString(), name);
        QCOMPARE(row.data(CastsSectionModel::RoleRole).toString(), role);
        // CastNameRole is the value the cast wall searches for.
        QCOMPARE(row.data(CastsSectionModel::CastNameRole).toString(), searched);
    }
};

// A test main without a GUI application; the moc include is needed because the Q_OBJECT class is
// declared in this file.
QTEST_GUILESS_MAIN(TestShowDetail)
#include "tst_showdetail.moc"
