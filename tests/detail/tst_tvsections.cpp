// A TV show's seasons and episodes on its title page: the first season and the Play episode chosen
// from watch-history fixtures on a real file, the order of answers, load failures, and the seasons
// and episodes rows with their live marks and the episode menu's writes.
#include "DetailFixture.h"
#include "Tavio_tvOS/detail/EpisodesSectionModel.h"
#include "Tavio_tvOS/detail/SeasonsSectionModel.h"
#include "Tavio_tvOS/detail/TVShowSectionsViewModel.h"
#include "Tavio_tvOS/watch_history/WatchedEpisodeData.h"
#include "Tavio_tvOS/watch_history/WatchedSeasonData.h"
#include "platform/testing/RoundTrip.h"
#include "tests/fakes/FakeService.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace tavio;
using namespace Qt::StringLiterals;
using detailtest::RecordSpec;

namespace {

const QString kShow = u"tv"_s;

QString seasonId(int number) {
    return u"s%1"_s.arg(number);
}
QString episodeId(int season, int number) {
    return u"s%1e%2"_s.arg(season).arg(number);
}

// A season record and its episode records, oldest first.
struct SeasonRecord {
    int number = 0;
    int total = 0;
    QList<QPair<int, float>> episodes; // (number, progress)
};

} // namespace
Q_DECLARE_METATYPE(QList<SeasonRecord>)

class TestTVSections : public QObject {
    Q_OBJECT

    fakes::FakeService m_catalogue;
    QHash<QString, fakes::Reply> m_parents; // parent id -> answer
    detailtest::AppEnv m_env;

    // Seasons numbered as given, each with episodes numbered 1 to `episodes`.
    void serveShow(const QList<int> &seasons, int episodes = 3) {
        QList<QJsonObject> records;
        for (int n : seasons) {
            records.append(
                detailtest::record(RecordSpec(seasonId(n), u"season"_s).inShow(kShow, n).withChildren(episodes)));
            QList<int> numbers;
            for (int m = 1; m <= episodes; ++m)
                numbers.append(m);
            serveEpisodes(n, numbers);
        }
        m_parents.insert(kShow, fakes::Reply::withBody(detailtest::page(records)));
    }
    void serveEpisodes(int season, const QList<int> &numbers, int delayMs = 0) {
        QList<QJsonObject> records;
        for (int m : numbers)
            records.append(detailtest::record(RecordSpec(episodeId(season, m), u"episode"_s).inShow(kShow, season, m)));
        m_parents.insert(seasonId(season), fakes::Reply::withBody(detailtest::page(records)).delayed(delayMs));
    }
    int requestsFor(const QString &parent) const {
        int n = 0;
        for (const auto &request : m_catalogue.requests("/api/media/filter/parent"))
            n += request.queryItems().contains({u"value"_s, parent}) ? 1 : 0;
        return n;
    }
    int catalogueRequests() const { return m_catalogue.hits("/api/media/filter/parent"); }
    // A later request through the same client has come back (see RoundTrip.h). It orders this test
    // after posted work, not after other connections: a request the model sent before on another
    // connection may still be on its way (a count taken now never counts one too many but may miss a
    // stray one), and an answer read there may not have been delivered yet.
    bool settled() { return platform::testing::roundTrip(m_catalogue.url(u"/settled"_s)); }

    // The show's record with the given seasons, each later one newer, saved.
    std::shared_ptr<WatchedShowData> storeHistory(const QList<SeasonRecord> &seasons) {
        if (seasons.isEmpty())
            return nullptr;
        auto &store = m_env.history().container();
        QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-1000);
        auto show = store.insertShow(kShow, u"tvshow"_s, 0, 0, when);
        for (const SeasonRecord &s : seasons) {
            when = when.addSecs(10);
            auto season = store.insertSeason(seasonId(s.number), s.number, s.total, when, show);
            for (const auto &[number, progress] : s.episodes) {
                when = when.addSecs(1);
                store.insertEpisode(episodeId(s.number, number), number, progress, 0, when, season);
            }
        }
        m_env.history().save();
        return show;
    }

    struct Sections {
        std::optional<PlayableItem::Episode> playItem;
        QList<QPair<QString, QString>> selected; // (episode id, season id) of onSelectItem
        std::unique_ptr<TVShowSectionsViewModel> model;
    };
    std::unique_ptr<Sections> sections(std::shared_ptr<WatchedShowData> record) {
        auto s = std::make_unique<Sections>();
        auto *raw = s.get();
        s->model = std::make_unique<TVShowSectionsViewModel>(
            kShow, std::move(record),
            TVShowSectionsViewModel::PlayButtonBinding{[raw] { return raw->playItem; },
                                                       [raw](const std::optional<PlayableItem::Episode> &pair) {
                                                           if (pair)
                                                               raw->playItem = pair;
                                                       }},
            [raw](const EpisodeWithWatchData &episode, const MirelKit::VxSeason &season) {
                raw->selected.append({episode.episode.id(), season.id()});
            });
        return s;
    }
    // Loads the seasons and waits until the chosen season's episodes are in (or the seasons only).
    void loadAndSettle(TVShowSectionsViewModel &model) {
        QSignalSpy seasons(&model, &TVShowSectionsViewModel::seasonsChanged);
        model.loadSeasons();
        QVERIFY(seasons.wait(10000));
        if (model.selectedSeason())
            QTRY_VERIFY_WITH_TIMEOUT(!model.episodes().isEmpty(), 10000);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_catalogue.listen());
        m_catalogue.route("GET", "/api/media/filter/parent", [this](const fakes::RecordedRequest &request) {
            for (const auto &[key, value] : request.queryItems()) {
                if (key == u"value"_s && m_parents.contains(value))
                    return m_parents.value(value);
            }
            return fakes::Reply::withBody(detailtest::page({}));
        });
        m_env.start(m_catalogue.baseUrl());
    }
    void init() {
        m_env.openHistory();
        m_parents.clear();
        m_catalogue.clearRequests();
    }

    // ---- the choice of season and Play episode ----

    void choiceTable_data() {
        QTest::addColumn<QList<int>>("seasons");
        QTest::addColumn<QList<SeasonRecord>>("history");
        QTest::addColumn<int>("selected"); // season number; -1: none
        QTest::addColumn<int>("play");     // episode number; -1: none
        QTest::addColumn<bool>("withRecord");

        QTest::newRow("no record: S1E1") << QList<int>{1, 2, 3} << QList<SeasonRecord>{} << 1 << 1 << false;
        QTest::newRow("no record and no season 1") << QList<int>{0} << QList<SeasonRecord>{} << -1 << -1 << false;
        QTest::newRow("completed season: next season E1")
            << QList<int>{1, 2} << QList<SeasonRecord>{{1, 2, {{1, 1.0f}, {2, 0.96f}}}} << 2 << 1 << false;
        QTest::newRow("last season done: same episode")
            << QList<int>{1, 2} << QList<SeasonRecord>{{1, 1, {{1, 1.0f}}}, {2, 3, {{1, 1.f}, {2, 1.f}, {3, 0.97f}}}}
            << 2 << 3 << true;
        QTest::newRow("latest season record not in the answer")
            << QList<int>{1, 2} << QList<SeasonRecord>{{5, 3, {{1, 0.5f}}}} << -1 << -1 << false;
        QTest::newRow("latest season not completed")
            << QList<int>{1, 2, 3} << QList<SeasonRecord>{{3, 1, {{1, 1.0f}}}, {2, 3, {{1, 0.2f}}}} << 2 << 1 << true;
        QTest::newRow("0.95 is finished: next episode")
            << QList<int>{1} << QList<SeasonRecord>{{1, 3, {{1, 0.95f}}}} << 1 << 2 << false;
        QTest::newRow("0.94 is not: same episode")
            << QList<int>{1} << QList<SeasonRecord>{{1, 3, {{1, 0.94f}}}} << 1 << 1 << true;
        QTest::newRow("next episode carries its own record")
            << QList<int>{1} << QList<SeasonRecord>{{1, 3, {{2, 0.3f}, {1, 1.0f}}}} << 1 << 2 << true;
        QTest::newRow("latest episode unknown to the catalogue")
            << QList<int>{1} << QList<SeasonRecord>{{1, 9, {{7, 0.5f}}}} << 1 << -1 << false;
    }
    void choiceTable() {
        QFETCH(QList<int>, seasons);
        QFETCH(QList<SeasonRecord>, history);
        QFETCH(int, selected);
        QFETCH(int, play);
        QFETCH(bool, withRecord);
        serveShow(seasons);
        auto s = sections(storeHistory(history));
        QCOMPARE(m_catalogue.requestCount(), 0); // construction asks nothing
        loadAndSettle(*s->model);

        QCOMPARE(s->model->selectedSeason() ? int(s->model->selectedSeason()->number()) : -1, selected);
        if (selected < 0) {
            QVERIFY(settled());
            QCOMPARE(catalogueRequests(), 1); // the seasons only
            QVERIFY(s->model->episodes().isEmpty());
        }
        QCOMPARE(s->playItem ? int(s->playItem->episode.episode.number()) : -1, play);
        if (s->playItem) {
            QCOMPARE(s->playItem->season.number(), selected);
            QCOMPARE(s->playItem->episode.watchedData != nullptr, withRecord);
            if (withRecord)
                QCOMPARE(s->playItem->episode.watchedData->id(), s->playItem->episode.episode.id());
        }
    }

    void reselectingTheSelectedSeasonRequestsNothing() {
        serveShow({1, 2});
        auto s = sections(nullptr);
        loadAndSettle(*s->model);
        QCOMPARE(requestsFor(seasonId(1)), 1);
        s->model->setSelectedSeason(s->model->seasons().first());
        QVERIFY(settled());
        QCOMPARE(requestsFor(seasonId(1)), 1);
        QCOMPARE(s->model->episodes().size(), 3);
    }

    // Coming back to the page loads the seasons again; the selection and the Play item stay.
    void aSecondSeasonsAnswerChoosesNothing() {
        serveShow({1, 2});
        auto s = sections(nullptr);
        loadAndSettle(*s->model);
        s->model->setSelectedSeason(s->model->seasons().at(1));
        QTRY_COMPARE_WITH_TIMEOUT(s->model->episodes().size(), 3, 10000);
        const auto played = s->playItem->episode.episode.id();
        QSignalSpy seasons(s->model.get(), &TVShowSectionsViewModel::seasonsChanged);
        s->model->loadSeasons();
        QVERIFY(seasons.wait(10000));
        QCOMPARE(s->model->selectedSeason()->number(), 2);
        QCOMPARE(s->playItem->episode.episode.id(), played);
        QCOMPARE(played, episodeId(1, 1));
    }

    void aPlayItemAlreadySetIsLeftAlone() {
        serveShow({1});
        auto s = sections(nullptr);
        const auto preset = PlayableItem::Episode{{detailtest::episode(u"x"_s, kShow, 9, 9), nullptr},
                                                  detailtest::season(u"s9"_s, kShow, 9, 9)};
        s->playItem = preset;
        loadAndSettle(*s->model);
        QCOMPARE(s->playItem->episode.episode.id(), u"x"_s);
    }

    // Season 1 has no episode 1: the Play item comes from the season the viewer picks next.
    void playItemFromALaterPickedSeason() {
        serveShow({1, 2});
        serveEpisodes(1, {2, 3});
        auto s = sections(nullptr);
        loadAndSettle(*s->model);
        QVERIFY(!s->playItem);
        s->model->setSelectedSeason(s->model->seasons().at(1));
        QTRY_VERIFY_WITH_TIMEOUT(s->playItem, 10000);
        QCOMPARE(s->playItem->episode.episode.id(), episodeId(2, 1));
        QCOMPARE(s->playItem->season.id(), seasonId(2));
    }

    // The episodes always belong to the selected season: a new selection clears them at once and a
    // late answer for the season picked before is dropped.
    void lateEpisodesOfAnotherSeasonAreDropped() {
        serveShow({1, 2});
        serveEpisodes(1, {1, 2, 3}, 500);
        serveEpisodes(2, {1, 2});
        auto s = sections(nullptr);
        QSignalSpy seasons(s->model.get(), &TVShowSectionsViewModel::seasonsChanged);
        s->model->loadSeasons();
        QVERIFY(seasons.wait(10000));
        QCOMPARE(s->model->selectedSeason()->number(), 1);
        s->model->setSelectedSeason(s->model->seasons().at(1));
        QVERIFY(s->model->episodes().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(s->model->episodes().size(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(requestsFor(seasonId(1)), 1, 10000);
        // Season 1's answer has gone out, and a later one has come back. A dropped answer leaves no
        // trace to wait for, and season 1's is read on a connection of its own, in no set order with
        // the later one: this look catches a late answer delivered by then, not every one.
        QVERIFY(m_catalogue.waitForAnswers(m_catalogue.requestCount(), 10000));
        QVERIFY(settled());
        QCOMPARE(s->model->episodes().size(), 2);
        QCOMPARE(s->model->episodes().first().id(), episodeId(2, 1));
        QCOMPARE(s->playItem->season.id(), seasonId(2));
        QCOMPARE(s->playItem->episode.episode.id(), episodeId(2, 1));
    }

    void failedSeasonsAreReportedAndTheNextLoadChooses() {
        serveShow({1, 2});
        const fakes::Reply ok = m_parents.value(kShow);
        m_parents.insert(kShow, fakes::Reply::withStatus(500, "{}"));
        auto s = sections(nullptr);
        QSignalSpy errors(s->model.get(), &TVShowSectionsViewModel::errorChanged);
        s->model->loadSeasons();
        QVERIFY(errors.wait(10000));
        QVERIFY(!s->model->errorMessage().isEmpty());
        QVERIFY(s->model->seasons().isEmpty());
        s->model->clearError();
        QVERIFY(!s->model->error());

        m_parents.insert(kShow, ok);
        loadAndSettle(*s->model);
        QCOMPARE(s->model->selectedSeason()->number(), 1);
        QCOMPARE(s->playItem->episode.episode.id(), episodeId(1, 1));
    }

    void anEmptySeasonsAnswerIsUsedUp() {
        serveShow({});
        auto s = sections(nullptr);
        QSignalSpy seasons(s->model.get(), &TVShowSectionsViewModel::seasonsChanged);
        s->model->loadSeasons();
        QVERIFY(seasons.wait(10000));
        serveShow({1});
        s->model->loadSeasons();
        QVERIFY(seasons.wait(10000));
        QCOMPARE(s->model->seasons().size(), 1);
        QVERIFY(!s->model->selectedSeason());
    }

    void pickedEpisodeGoesOutWithTheSelectedSeason() {
        serveShow({1, 2});
        auto s = sections(nullptr);
        loadAndSettle(*s->model);
        s->model->selectEpisode({s->model->episodes().at(2), nullptr});
        QCOMPARE(s->selected, (QList<QPair<QString, QString>>{{episodeId(1, 3), seasonId(1)}}));
    }

    // ---- the rows ----

    void seasonsRowMarksAndSelection() {
        serveShow({1, 2, 3});
        auto s = sections(storeHistory({{2, 3, {{1, 0.5f}}}}));
        SeasonsSectionModel row(s->model.get(), &m_env.history(), m_env.appState->interfaceConfiguration());
        QCOMPARE(row.count(), 0);
        QCOMPARE(row.sectionTitle(), u"Season"_s);
        loadAndSettle(*s->model);
        QCOMPARE(row.count(), 3);
        // Only the card of the season with the record has one.
        QList<bool> marks;
        for (int i = 0; i < 3; ++i)
            marks.append(row.data(row.index(i), SeasonsSectionModel::HasRecordRole).toBool());
        QCOMPARE(marks, (QList<bool>{false, true, false}));
        QCOMPARE(row.selectedIndex(), 1);
        QVERIFY(row.data(row.index(1), SeasonsSectionModel::IsSelectedRole).toBool());

        QSignalSpy changed(&row, &QAbstractItemModel::dataChanged);
        row.select(2);
        QCOMPARE(row.selectedIndex(), 2);
        QVERIFY(!row.data(row.index(1), SeasonsSectionModel::IsSelectedRole).toBool());
        QVERIFY(row.data(row.index(2), SeasonsSectionModel::IsSelectedRole).toBool());
        QTRY_COMPARE_WITH_TIMEOUT(requestsFor(seasonId(3)), 1, 10000);
        QCOMPARE(row.selectedTitle(), u"Title s3"_s);
        QVERIFY(!row.selectedDesc().isEmpty());
        QVERIFY(changed.size() >= 1);

        // A new record of season 1 puts the mark on its card as it is saved.
        m_env.history().upsert(detailtest::episode(episodeId(1, 1), kShow, 1, 1),
                               detailtest::season(seasonId(1), kShow, 1, 3), 1.0f, 0);
        QVERIFY(row.data(row.index(0), SeasonsSectionModel::HasRecordRole).toBool());
    }

    void episodeMenuWritesFollowTheRow() {
        serveShow({1});
        auto s = sections(nullptr);
        EpisodesSectionModel row(s->model.get(), &m_env.history(), m_env.appState->interfaceConfiguration());
        QCOMPARE(row.count(), 0);
        loadAndSettle(*s->model);
        QCOMPARE(row.count(), 3);
        QCOMPARE(row.episodeWord(), u"Episode"_s);
        QCOMPARE(row.data(row.index(1), EpisodesSectionModel::NumberLabelRole).toString(), u"Episode 2"_s);
        QVERIFY(!row.data(row.index(0), EpisodesSectionModel::HasRecordRole).toBool());

        // "Select as watched" with no history at all: show, season and episode records, 1.0 and 0.
        row.markWatched(0);
        row.markWatched(2);
        const auto episode = m_env.history().fetchEpisode(episodeId(1, 1)).value();
        QVERIFY(episode);
        QCOMPARE(episode->progress(), 1.0f);
        QCOMPARE(episode->time(), 0.0);
        QCOMPARE(episode->season()->id(), seasonId(1));
        QCOMPARE(episode->season()->show()->type(), u"tvshow"_s);
        QVERIFY(row.data(row.index(0), EpisodesSectionModel::HasRecordRole).toBool());
        QVERIFY(!row.data(row.index(0), EpisodesSectionModel::CanMarkWatchedRole).toBool());

        // "Remove the watch history": that episode's record only.
        row.removeWatchHistory(0);
        QVERIFY(!row.data(row.index(0), EpisodesSectionModel::HasRecordRole).toBool());
        QVERIFY(row.data(row.index(0), EpisodesSectionModel::CanMarkWatchedRole).toBool());
        QVERIFY(row.data(row.index(2), EpisodesSectionModel::HasRecordRole).toBool());
        QVERIFY(m_env.history().fetchShow(kShow).value());
        QCOMPARE(m_env.history().fetchShow(kShow).value()->seasons().size(), 1);

        // A card reports its episode with the record it shows.
        row.select(2);
        QCOMPARE(s->selected.last(), (QPair<QString, QString>{episodeId(1, 3), seasonId(1)}));
    }

    void selectAsWatchedFollowsTheThreshold_data() {
        QTest::addColumn<float>("progress");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("0.95") << 0.95f << false;
        QTest::newRow("0.94") << 0.94f << true;
    }
    void selectAsWatchedFollowsTheThreshold() {
        QFETCH(float, progress);
        QFETCH(bool, enabled);
        serveShow({1});
        auto s = sections(storeHistory({{1, 3, {{2, progress}}}}));
        EpisodesSectionModel row(s->model.get(), &m_env.history(), m_env.appState->interfaceConfiguration());
        loadAndSettle(*s->model);
        QCOMPARE(row.data(row.index(1), EpisodesSectionModel::CanMarkWatchedRole).toBool(), enabled);
        QVERIFY(row.data(row.index(0), EpisodesSectionModel::CanMarkWatchedRole).toBool());
    }

    // A history that cannot write: the removal fails, is printed, and the mark stays.
    void failedRemovalKeepsTheMark() {
        serveShow({1});
        storeHistory({{1, 3, {{1, 0.5f}}}});
        const QString path = m_env.history().container().path();
        m_env.openHistory(); // lets go of the file
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        WatchedDataService readOnly(path);
        auto s = sections(readOnly.fetchShow(kShow).value());
        EpisodesSectionModel row(s->model.get(), &readOnly, m_env.appState->interfaceConfiguration());
        loadAndSettle(*s->model);
        QVERIFY(row.data(row.index(0), EpisodesSectionModel::HasRecordRole).toBool());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^\\[CORE-DATA\\] Delete failed: .+"_s));
        row.removeWatchHistory(0);
        QVERIFY(row.data(row.index(0), EpisodesSectionModel::HasRecordRole).toBool());
        QVERIFY(!row.recordAt(0)->isDeleted());
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
};

QTEST_GUILESS_MAIN(TestTVSections)
#include "tst_tvsections.moc"
