// The fake catalogue itself: pages of any size with distinct ids, the token check, and the sample
// run's streams pointing at its media file in both list forms.
#include "tests/fakes/FakeCatalogue.h"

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
        fakes::setupCatalogueService(m_service, {media.path()});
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
};

QTEST_GUILESS_MAIN(TestFakeCatalogue)
#include "tst_fakecatalogue.moc"
