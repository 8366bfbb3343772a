// The fake catalogue itself: pages of any size with distinct ids, the token check, the fixtures'
// pictures on its own host, and the sample run's shelf as the app reads it: every title and episode
// playing the sample clip, every card a whole page, and nothing of the fixtures in it.
#include "tests/fakes/FakeCSFD.h"
#include "tests/fakes/FakeCatalogue.h"
#include "tests/fakes/FakeImages.h"

#include "MirelKit/VxFilterResult.h"
#include "MirelKit/VxSizableImageURL.h"
#include "platform/Json.h"
#include "tests/tools/Patience.h"

#include <QImage>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using fakes::FakeCatalogue;
using fakes::FakeService;
using tavio::test::kPatienceMs;

namespace {

// A status of 0 means no HTTP status arrived (timeout or failed connection); json stays null when
// the body is not JSON.
struct Answer {
    int status = 0;
    QJsonDocument json;
};

Answer get(QNetworkAccessManager &nam, const QUrl &url) {
    // The reply is owned here and deleted on return. finished is delivered through the event loop,
    // so a spy made right after get() still catches it.
    std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(url)));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // A timeout only warns; the caller's status comparison then fails on status 0.
    if (!finished.wait(kPatienceMs))
        qWarning("no answer from the fake catalogue");
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            QJsonDocument::fromJson(reply->readAll())};
}

// Why the app could not show `picture`: it would not load it from the address as given (the kit
// rewrites the addresses of the far hosts it knows), or what comes back is no picture. Empty when fine.
QString pictureProblem(QNetworkAccessManager &nam, const QString &picture) {
    // Any rewrite by the kit of this address into a different medium-size URL means the app would
    // fetch another address than the catalogue sent.
    if (MirelKit::VxSizableImageURL(picture).getURL(MirelKit::VxImageSize::medium) != QUrl(picture))
        return QStringLiteral("not taken as sent: ") + picture;
    std::unique_ptr<QNetworkReply> image(nam.get(QNetworkRequest(QUrl(picture))));
    QSignalSpy done(image.get(), &QNetworkReply::finished);
    // QImage::fromData yields a null image when the bytes decode as no known format, so a text or
    // error body counts as a problem.
    if (!done.wait(kPatienceMs) || QImage::fromData(image->readAll()).isNull())
        return QStringLiteral("no picture at ") + picture;
    return {};
}

// Every string in `value` that names a web address.
void collectAddresses(const QJsonValue &value, QStringList &out) {
    if (value.isString() && value.toString().contains(QLatin1String("://")))
        out.append(value.toString());
    // Non-arrays iterate an empty array, and toObject on a non-object gives an empty object, so a
    // scalar ends the recursion.
    for (const QJsonValue &inner : value.isArray() ? value.toArray() : QJsonArray())
        collectAddresses(inner, out);
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        collectAddresses(it.value(), out);
}

} // namespace

// One shared FakeService listens for the whole test case; tests build a FakeCatalogue on it or
// start their own hosts when they need more than one service.
class TestFakeCatalogue : public QObject {
    Q_OBJECT

    FakeService m_service;
    QNetworkAccessManager m_nam;

    QUrl url(const QByteArray &target) const { return m_service.url(QString::fromLatin1(target)); }

private slots:
    // Runs before every test function, so m_service has a base URL whenever url() builds one.
    void initTestCase() { QVERIFY(m_service.listen()); }

    // Two pages of 50 movies must all carry mediatype "movie", and the listing must be empty by
    // page 9 at limit 30.
    void pagesGoOnPastTheFixturesWithFreshIds() {
        FakeCatalogue catalogue(m_service);
        QSet<QString> ids;
        for (int page = 1; page <= 2; ++page) {
            const Answer answer =
                get(m_nam, url("/api/media/filter/all?type=movie&limit=50&page=" + QByteArray::number(page)));
            QCOMPARE(answer.status, 200);
            const QJsonArray data = answer.json.object().value(QLatin1String("data")).toArray();
            QCOMPARE(data.size(), 50);
            for (const auto &record : data) {
                ids.insert(record.toObject().value(QLatin1String("_id")).toString());
                QCOMPARE(record.toObject()
                             .value(QLatin1String("_source"))
                             .toObject()
                             .value(QLatin1String("info_labels"))
                             .toObject()
                             .value(QLatin1String("mediatype")),
                         QJsonValue(QStringLiteral("movie")));
            }
        }
        // 100 distinct ids from two pages of 50 show that page 2 repeats nothing of page 1.
        QCOMPARE(ids.size(), 100);
        QCOMPARE(get(m_nam, url("/api/media/filter/all?limit=30&page=9"))
                     .json.object()
                     .value(QLatin1String("data"))
                     .toArray()
                     .size(),
                 0);
    }

    void tokenCheckAnswers401() {
        FakeCatalogue catalogue(m_service);
        // Order of outcomes: no token and a wrong token give 401, the right one 200; an unknown id
        // with the right token gives 404, so a good token does not hide a missing record.
        catalogue.requireAccessToken(QStringLiteral("secret"));
        const QByteArray path = QByteArray("/api/media/") + FakeCatalogue::kKolja;
        QCOMPARE(get(m_nam, url(path)).status, 401);
        QCOMPARE(get(m_nam, url(path + "?access_token=wrong")).status, 401);
        QCOMPARE(get(m_nam, url(path + "?access_token=secret")).status, 200);
        QCOMPARE(get(m_nam, url("/api/media/unknown?access_token=secret")).status, 404);
    }

    // Every title, season and episode of the sample plays the one sample clip.
    void sampleStreamsPointAtTheMediaFile() {
        // The clip stays empty: only its presence in the media directory matters, since the test
        // checks each stream's ident and never fetches the file.
        QTemporaryDir media;
        QFile clip(media.filePath(QStringLiteral("sample.mp4")));
        QVERIFY(clip.open(QIODevice::WriteOnly));
        clip.close();
        // Aggregate order is mediaDir, baseUrls, stateDir, so only the media directory is set.
        fakes::setupCatalogueService(m_service, {media.path(), {}, {}});
        // Only the records' ids are used from this copy, so an empty base URL does no harm.
        const fakes::CatalogueRecords records = fakes::sampleCatalogue({}).records;
        for (const QJsonObject &record : records.titles + records.children) {
            const QString id = record.value(QLatin1String("_id")).toString();
            const Answer answer = get(m_nam, url("/api/media/" + id.toLatin1() + "/streams"));
            QCOMPARE(answer.status, 200);
            // The streams answer is read whether it is an object with "data" or a bare array.
            const QJsonArray streams = answer.json.isObject()
                                           ? answer.json.object().value(QLatin1String("data")).toArray()
                                           : answer.json.array();
            QVERIFY2(!streams.isEmpty(), qPrintable(id));
            for (const auto &stream : streams)
                QCOMPARE(stream.toObject().value(QLatin1String("ident")).toString(), QStringLiteral("sample"));
        }
    }

    // Each tab's listing decodes as the app decodes it, ends with its last title (no copies under
    // ids nothing else knows), and every picture it names is drawn by the local artwork host at an
    // address the app uses as sent.
    void sampleShelfDecodesAndItsPicturesAreServed_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("titles");
        // Expected number of titles of each type in the sample shelf.
        QTest::newRow("movies") << "movie" << 20;
        QTest::newRow("shows") << "tvshow" << 4;
        QTest::newRow("concerts") << "concert" << 4;
    }
    void sampleShelfDecodesAndItsPicturesAreServed() {
        QFETCH(QString, type);
        QFETCH(int, titles);
        FakeService catalogueHost;
        FakeService imageHost;
        QVERIFY(catalogueHost.listen());
        QVERIFY(imageHost.listen());
        fakes::SampleOptions options;
        options.baseUrls.insert(QStringLiteral("images"), imageHost.baseUrl());
        fakes::setupCatalogueService(catalogueHost, options);
        fakes::setupImageService(imageHost, options);

        // A limit of 100 exceeds every expected count, so one page holds the whole shelf and page
        // 2 must come back empty.
        const QByteArray target = "/api/media/filter/all?type=" + type.toLatin1() + "&limit=100";
        const Answer answer = get(m_nam, catalogueHost.url(QString::fromLatin1(target)));
        const QByteArray page = answer.json.toJson(QJsonDocument::Compact);
        // Decoded with the app's own type, so a field the app requires but the fake leaves out
        // fails here with the decoder's description.
        const auto decoded = platform::decodeJson<MirelKit::VxFilterResult>(page);
        QVERIFY2(decoded.ok(), qPrintable(decoded.ok() ? QString() : decoded.error().description()));
        QCOMPARE(decoded.value().data().size(), titles);
        // totalCount must equal the items on the page; a larger total would make the app ask for
        // more pages.
        QCOMPARE(decoded.value().totalCount(), titles);
        const Answer next = get(m_nam, catalogueHost.url(QString::fromLatin1(target + "&page=2")));
        QVERIFY(next.json.object().value(QLatin1String("data")).toArray().isEmpty());

        QStringList pictures;
        for (const auto &value : answer.json.object().value(QLatin1String("data")).toArray()) {
            const QJsonObject source = value.toObject().value(QLatin1String("_source")).toObject();
            for (const auto &entry : source.value(QLatin1String("i18n_info_labels")).toArray()) {
                // Iterating a QJsonObject yields its values, so every kind of art address is
                // collected whatever its key.
                for (const auto &url : entry.toObject().value(QLatin1String("art")).toObject())
                    pictures.append(url.toString());
            }
            for (const auto &member : source.value(QLatin1String("cast")).toArray())
                pictures.append(member.toObject().value(QLatin1String("thumbnail")).toString());
        }
        pictures.removeDuplicates();
        // After duplicates go, at least two distinct pictures per title are required, e.g. 40 for
        // the 20 movies.
        QVERIFY(pictures.size() >= 2 * titles);
        for (const QString &picture : std::as_const(pictures)) {
            const QString problem = pictureProblem(m_nam, picture);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
    }

    // The fixtures reach no far host: every picture they name is drawn by the catalogue's own host,
    // at an address the app uses as sent. (A trailer names its video by the video site's link, which
    // the app hands to its extractor with the site it is set up with.)
    void fixturePicturesAreServedByTheCatalogueHost() {
        FakeCatalogue catalogue(m_service);
        const fakes::CatalogueRecords records = FakeCatalogue::fixtureRecords();
        QList<QByteArray> targets;
        for (const QJsonObject &record : records.titles + records.children)
            targets.append("/api/media/" + record.value(QLatin1String("_id")).toString().toLatin1());
        // The parent listings add the seasons' and episodes' records, and the program day adds the
        // TV program answer, so their pictures are checked too.
        for (const char *parent : {FakeCatalogue::kArabela, FakeCatalogue::kArabelaSeason1})
            targets.append(QByteArray("/api/media/filter/parent?value=") + parent);
        targets.append(QByteArray("/api/media/tv/") + FakeCatalogue::kProgramDay + "T00:00:00.000Z/program");
        QStringList addresses;
        for (const QByteArray &target : std::as_const(targets)) {
            const Answer answer = get(m_nam, url(target));
            QCOMPARE(answer.status, 200);
            collectAddresses(answer.json.isArray() ? QJsonValue(answer.json.array()) : answer.json.object(), addresses);
        }
        addresses.removeDuplicates();
        // The negative lookahead keeps every address except video-site watch links, with or
        // without a scheme.
        const QStringList pictures =
            addresses.filter(QRegularExpression(QStringLiteral("^(?!(https?://)?www\\.youtube\\.com/watch)")));
        QVERIFY(pictures.size() >= 30);
        for (const QString &picture : pictures) {
            // Comparing with the path removed checks scheme, host and port, so each picture must
            // come from the catalogue's own host.
            QCOMPARE(QUrl(picture).adjusted(QUrl::RemovePath), m_service.baseUrl().adjusted(QUrl::RemovePath));
            const QString problem = pictureProblem(m_nam, picture);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
    }

    // Every card opens a whole page: its record by id, for a TV show seasons whose episodes play,
    // and related titles that the sample ČSFD links and the catalogue finds.
    void everySampleTitleHasAWholePage() {
        // Separate hosts let the catalogue and the sample ČSFD run side by side; both get empty
        // options since no links between them are built from base URLs.
        FakeService catalogueHost;
        FakeService csfdHost;
        QVERIFY(catalogueHost.listen());
        QVERIFY(csfdHost.listen());
        fakes::setupCatalogueService(catalogueHost, {});
        fakes::setupCSFDService(csfdHost, {});
        const auto data = [](const Answer &answer) {
            return answer.json.object().value(QLatin1String("data")).toArray();
        };

        int showsWithEpisodes = 0;
        int emptySeasons = 0;
        for (const QJsonObject &title : fakes::sampleCatalogue({}).records.titles) {
            const QString id = title.value(QLatin1String("_id")).toString();
            const Answer record = get(m_nam, catalogueHost.url(QStringLiteral("/api/media/") + id));
            QCOMPARE(record.status, 200);
            const QJsonObject source = record.json.object().value(QLatin1String("_source")).toObject();
            QVERIFY2(!source.value(QLatin1String("cast")).toArray().isEmpty(), qPrintable(id));

            const QString csfd =
                source.value(QLatin1String("services")).toObject().value(QLatin1String("csfd")).toString();
            const Answer film = get(m_nam, csfdHost.url(QStringLiteral("/film/") + csfd));
            QCOMPARE(film.status, 200);
            const fakes::SampleFilmPage *page = nullptr;
            // The sample is rebuilt and kept in a local list so page can point into it for the
            // rest of this iteration.
            const QList<fakes::SampleFilmPage> pages = fakes::sampleCatalogue({}).filmPages;
            for (const fakes::SampleFilmPage &candidate : pages)
                page = candidate.id == csfd ? &candidate : page;
            QVERIFY(page);
            const bool show = source.value(QLatin1String("info_labels")).toObject().value(QLatin1String("mediatype")) ==
                              QLatin1String("tvshow");
            // Shows are checked through the page's similar titles, every other type through its
            // related ones.
            const QStringList linked = show ? page->similar : page->related;
            QVERIFY2(!linked.isEmpty(), qPrintable(id));
            // One query carries a value parameter per linked id; the answer must hold as many
            // records as ids given, so each link resolves in the catalogue.
            QString query = QStringLiteral("/api/media/filter/service?type=*&service=csfd");
            for (const QString &other : linked)
                query += QStringLiteral("&value=") + other;
            QCOMPARE(data(get(m_nam, catalogueHost.url(query))).size(), linked.size());

            if (!show)
                continue;
            const QJsonArray seasons =
                data(get(m_nam, catalogueHost.url(QStringLiteral("/api/media/filter/parent?value=") + id)));
            QVERIFY2(!seasons.isEmpty(), qPrintable(id));
            int episodes = 0;
            for (const auto &season : seasons) {
                const QString seasonId = season.toObject().value(QLatin1String("_id")).toString();
                const int count = int(
                    data(get(m_nam, catalogueHost.url(QStringLiteral("/api/media/filter/parent?value=") + seasonId)))
                        .size());
                // Counts seasons without episodes across all shows; exactly one such season is
                // expected in the sample.
                emptySeasons += count == 0 ? 1 : 0;
                episodes += count;
            }
            showsWithEpisodes += episodes > 0 ? 1 : 0;
        }
        // At least two shows must have a season that plays episodes.
        QVERIFY(showsWithEpisodes >= 2);
        QCOMPARE(emptySeasons, 1);
    }

    // The sample is ours: no title, plot, person or caption of the fixtures (which name real films
    // and people) is in it, and each record reads the same in every language it carries.
    void sampleKeepsNothingOfTheFixturesAndOneLanguage() {
        const fakes::CatalogueRecords fixtures = FakeCatalogue::fixtureRecords();
        QSet<QString> fixtureTexts;
        const auto collect = [&fixtureTexts](const QJsonObject &record) {
            const QJsonObject source = record.value(QLatin1String("_source")).toObject();
            const QJsonObject labels = source.value(QLatin1String("info_labels")).toObject();
            fixtureTexts.insert(labels.value(QLatin1String("originaltitle")).toString());
            for (const char *people : {"director", "writer", "studio"})
                for (const auto &name : labels.value(QLatin1String(people)).toArray())
                    fixtureTexts.insert(name.toString());
            for (const auto &member : source.value(QLatin1String("cast")).toArray())
                fixtureTexts.insert(member.toObject().value(QLatin1String("name")).toString());
            for (const auto &entry : source.value(QLatin1String("i18n_info_labels")).toArray()) {
                fixtureTexts.insert(entry.toObject().value(QLatin1String("title")).toString());
                fixtureTexts.insert(entry.toObject().value(QLatin1String("plot")).toString());
            }
        };
        for (const QJsonObject &record : fixtures.titles + fixtures.children)
            collect(record);
        // The empty string is dropped because every text contains it, which would fail the check
        // for any missing field.
        fixtureTexts.remove(QString());
        // Plain season names may appear in the sample, so they are not treated as fixture text.
        fixtureTexts.remove(QStringLiteral("Season 1")); // a season's plain name is no one's
        fixtureTexts.remove(QStringLiteral("Season 3"));

        const fakes::SampleCatalogue sample = fakes::sampleCatalogue(QUrl(QStringLiteral("http://127.0.0.1:1")));
        QString everything;
        for (const QJsonObject &record : sample.records.titles + sample.records.children) {
            everything += QString::fromUtf8(QJsonDocument(record).toJson());
            const QJsonArray entries =
                record.value(QLatin1String("_source")).toObject().value(QLatin1String("i18n_info_labels")).toArray();
            QVERIFY(!entries.isEmpty());
            // Each entry with its "lang" removed must equal the first, e.g. two entries that
            // differ only in their language code pass.
            for (const auto &entry : entries) {
                QJsonObject same = entry.toObject();
                same.remove(QLatin1String("lang"));
                QJsonObject first = entries.first().toObject();
                first.remove(QLatin1String("lang"));
                QCOMPARE(same, first);
            }
        }
        for (const fakes::SampleArtwork &picture : sample.artwork)
            everything += picture.caption + QLatin1Char('\n');
        for (const fakes::SampleFilmPage &page : sample.filmPages)
            everything += page.title + QLatin1Char('\n');
        // Case-insensitive substring search over all sample text, so a fixture name inside a
        // longer plot or caption is caught too.
        for (const QString &text : std::as_const(fixtureTexts))
            QVERIFY2(!everything.contains(text, Qt::CaseInsensitive), qPrintable(text));
    }
};

// QTEST_MAIN supplies main with the application object the network access manager and signal spies
// need.
QTEST_MAIN(TestFakeCatalogue)
#include "tst_fakecatalogue.moc"
