// The fake catalogue itself: pages of any size with distinct ids, the token check, the sample run's
// streams pointing at its media file in both list forms, and the sample shelf as the app reads it.
#include "tests/fakes/FakeCatalogue.h"
#include "tests/fakes/FakeImages.h"

#include "MirelKit/VxFilterResult.h"
#include "MirelKit/VxSizableImageURL.h"
#include "platform/Json.h"

#include <QImage>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using fakes::FakeCatalogue;
using fakes::FakeService;

namespace {

struct Answer {
    int status = 0;
    QJsonDocument json;
};

Answer get(QNetworkAccessManager &nam, const QUrl &url) {
    std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(url)));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!finished.wait(10000))
        qWarning("no answer from the fake catalogue");
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            QJsonDocument::fromJson(reply->readAll())};
}

} // namespace

class TestFakeCatalogue : public QObject {
    Q_OBJECT

    FakeService m_service;
    QNetworkAccessManager m_nam;

    QUrl url(const QByteArray &target) const { return m_service.url(QString::fromLatin1(target)); }

private slots:
    void initTestCase() { QVERIFY(m_service.listen()); }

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
        catalogue.requireAccessToken(QStringLiteral("secret"));
        const QByteArray path = QByteArray("/api/media/") + FakeCatalogue::kKolja;
        QCOMPARE(get(m_nam, url(path)).status, 401);
        QCOMPARE(get(m_nam, url(path + "?access_token=wrong")).status, 401);
        QCOMPARE(get(m_nam, url(path + "?access_token=secret")).status, 200);
        QCOMPARE(get(m_nam, url("/api/media/unknown?access_token=secret")).status, 404);
    }

    void sampleStreamsPointAtTheMediaFile() {
        QTemporaryDir media;
        QFile clip(media.filePath(QStringLiteral("sample.mp4")));
        QVERIFY(clip.open(QIODevice::WriteOnly));
        clip.close();
        fakes::setupCatalogueService(m_service, {media.path(), {}, {}});
        for (const char *id : {FakeCatalogue::kPelisky, FakeCatalogue::kKolja}) {
            const Answer answer = get(m_nam, url(QByteArray("/api/media/") + id + "/streams"));
            QCOMPARE(answer.status, 200);
            // The form stays as the fixture has it.
            const bool objectForm = FakeCatalogue::fixture(QStringLiteral("streams/%1.json").arg(id)).startsWith('{');
            QCOMPARE(answer.json.isObject(), objectForm);
            const QJsonArray streams =
                objectForm ? answer.json.object().value(QLatin1String("data")).toArray() : answer.json.array();
            QVERIFY(!streams.isEmpty());
            for (const auto &stream : streams)
                QCOMPARE(stream.toObject().value(QLatin1String("ident")).toString(), QStringLiteral("sample"));
        }
    }

    // Each tab's listing decodes as the app decodes it, every title but one can be played, and every picture
    // it names is drawn by the local artwork host at an address the app uses as sent.
    void sampleShelfDecodesAndItsPicturesAreServed_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("titles");
        QTest::newRow("movies") << "movie" << 24;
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

        const QByteArray target = "/api/media/filter/all?type=" + type.toLatin1() + "&limit=" + QByteArray::number(titles);
        std::unique_ptr<QNetworkReply> reply(m_nam.get(QNetworkRequest(catalogueHost.url(QString::fromLatin1(target)))));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        const QByteArray page = reply->readAll();
        const auto decoded = platform::decodeJson<MirelKit::VxFilterResult>(page);
        QVERIFY2(decoded.ok(), qPrintable(decoded.ok() ? QString() : decoded.error().description()));
        QCOMPARE(decoded.value().data().size(), titles);
        QSet<QString> ids;
        QStringList pictures;
        for (const auto &value : QJsonDocument::fromJson(page).object().value(QLatin1String("data")).toArray()) {
            const QJsonObject source = value.toObject().value(QLatin1String("_source")).toObject();
            ids.insert(value.toObject().value(QLatin1String("_id")).toString());
            for (const auto &entry : source.value(QLatin1String("i18n_info_labels")).toArray()) {
                const QJsonObject art = entry.toObject().value(QLatin1String("art")).toObject();
                for (const auto &url : art)
                    pictures.append(url.toString());
            }
        }
        QCOMPARE(ids.size(), titles); // a whole shelf, no repeats yet
        QVERIFY(pictures.size() >= titles);
        for (const QString &id : std::as_const(ids)) {
            const Answer streams = get(m_nam, catalogueHost.url(QStringLiteral("/api/media/%1/streams").arg(id)));
            const QJsonArray list = streams.json.isArray()
                                        ? streams.json.array()
                                        : streams.json.object().value(QLatin1String("data")).toArray();
            // One fixture movie keeps its empty list, as real titles without streams have.
            QVERIFY2(list.isEmpty() == (id == QLatin1String(FakeCatalogue::kPopelka)), qPrintable(id));
        }
        for (const QString &picture : std::as_const(pictures)) {
            QCOMPARE(MirelKit::VxSizableImageURL(picture).getURL(MirelKit::VxImageSize::medium), QUrl(picture));
            std::unique_ptr<QNetworkReply> image(m_nam.get(QNetworkRequest(QUrl(picture))));
            QSignalSpy done(image.get(), &QNetworkReply::finished);
            QVERIFY(done.wait(10000));
            QVERIFY2(!QImage::fromData(image->readAll()).isNull(), qPrintable(picture));
        }
    }
};

QTEST_MAIN(TestFakeCatalogue)
#include "tst_fakecatalogue.moc"
