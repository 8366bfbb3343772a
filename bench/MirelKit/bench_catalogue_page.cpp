// A category page fetched from the fake catalogue over loopback and turned into shows, beside its floor:
// a bare QNetworkAccessManager GET of the same URL plus a bare QJsonDocument parse of the same bytes,
// the least any client that reads the page must do. The kit adds strict decoding into records, the
// item building and its delivery on the global pool; it should stay within 1.2x of the floor.
#include "bench/BenchFigures.h"
#include "tests/fakes/FakeCatalogue.h"
#include "tests/fakes/ServerThread.h"

#include "MirelKit/Vx2Service.h"

#include "platform/AppInfo.h"
#include "platform/Config.h"
#include "platform/Device.h"
#include "platform/HttpEncoding.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace MirelKit;

namespace {

constexpr int kRatioRuns = 200;

double median(QList<qint64> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2) / 1000.0;
}

} // namespace

class BenchCataloguePage : public QObject {
    Q_OBJECT

    fakes::ServerThread m_server;
    std::unique_ptr<fakes::FakeCatalogue> m_catalogue;
    QTemporaryDir m_dir;
    Vx2Service m_service;
    QNetworkAccessManager m_nam;

    static VxFilterModel filter(int records) {
        return *Vx2Service::categoryFilter(VxFilterType::movie, VxCategoryItem::popular, 1, records);
    }

    // The request the kit sends for the page, to send it bare.
    static QNetworkRequest bareRequest(int records) {
        const platform::Result<platform::HttpRequest> request =
            platform::makeRequest(Vx2Request::filter(filter(records)));
        if (!request)
            qFatal("cannot build the page request: %s", qPrintable(request.error().description()));
        QNetworkRequest out(request.value().url);
        for (const auto &[name, value] : request.value().headers)
            out.setRawHeader(name, value);
        return out;
    }

    QByteArray bareGet(const QNetworkRequest &request) {
        QNetworkReply *reply = m_nam.get(request);
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray body = reply->readAll();
        delete reply;
        return body;
    }

    QList<VxShow> kitPage(int records) {
        QEventLoop loop;
        QList<VxShow> shows;
        bool failed = false;
        const platform::AnyCancellable subscription =
            m_service.getShows(VxFilterType::movie, VxCategoryItem::popular, 1, records)
                .sink(
                    [&loop, &failed](const platform::Completion &completion) {
                        failed = !completion.isFinished();
                        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
                    },
                    [&shows](QList<VxShow> page) { shows = std::move(page); });
        loop.exec();
        if (failed)
            qFatal("the page failed");
        return shows;
    }

    static void sizes() {
        QTest::addColumn<int>("records");
        QTest::newRow("30 records") << 30;
        QTest::newRow("100 records") << 100;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_server.isListening());
        m_catalogue = std::make_unique<fakes::FakeCatalogue>(m_server.service());
        const QString plist = m_dir.filePath(QStringLiteral("Info.plist"));
        QFile file(plist);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
                   R"(<key>CFBundleShortVersionString</key><string>2.1.0</string>)"
                   R"(<key>CFBundleMirel</key><string>bench-token</string></dict></plist>)");
        file.close();
        platform::AppInfo::setPathForTesting(plist);
        platform::Config::setForTesting(QStringLiteral("services/catalogue"), m_server.baseUrl().toString());
        platform::Device::setIdentifierForVendorForTesting(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
        for (int records : {30, 100}) {
            const QByteArray body = bareGet(bareRequest(records));
            const platform::Result<VxFilterResult> page = platform::decodeJson<VxFilterResult>(body);
            QVERIFY(page.ok());
            QCOMPARE(page.value().data().size(), records);
            QCOMPARE(kitPage(records).size(), records);
            qInfo("page of %d records: %lld bytes", records, qint64(body.size()));
        }
    }
    void cleanupTestCase() {
        platform::AppInfo::setPathForTesting({});
        platform::Config::resetForTesting();
        platform::Device::resetForTesting();
    }

    void bareGet_data() { sizes(); }
    void bareGet() {
        QFETCH(int, records);
        const QNetworkRequest request = bareRequest(records);
        QBENCHMARK {
            bareGet(request);
        }
    }

    void showsFromTheKit_data() { sizes(); }
    void showsFromTheKit() {
        QFETCH(int, records);
        QBENCHMARK {
            kitPage(records);
        }
    }

    // Where the kit's time goes: the HTTP client alone, decoding the page (beside a bare parse of it),
    // building the shows.
    void clientRequest_data() { sizes(); }
    void clientRequest() {
        QFETCH(int, records);
        const Vx2Request request = Vx2Request::filter(filter(records));
        QBENCHMARK {
            QEventLoop loop;
            const platform::AnyCancellable subscription = m_service.apiClient().requestPublisher(request).sink(
                [&loop](const platform::Completion &) {
                    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
                },
                [](const platform::Response &) {});
            loop.exec();
        }
    }
    void bareParse_data() { sizes(); }
    void bareParse() {
        QFETCH(int, records);
        const QByteArray body = bareGet(bareRequest(records));
        QBENCHMARK {
            QJsonDocument::fromJson(body);
        }
    }
    void decodePage_data() { sizes(); }
    void decodePage() {
        QFETCH(int, records);
        const QByteArray body = bareGet(bareRequest(records));
        QBENCHMARK {
            platform::decodeJson<VxFilterResult>(body);
        }
    }
    void buildShows_data() { sizes(); }
    void buildShows() {
        QFETCH(int, records);
        const VxFilterResult page = platform::decodeJson<VxFilterResult>(bareGet(bareRequest(records))).value();
        QBENCHMARK {
            QList<VxShow> shows;
            for (const VxMedia &media : page.data())
                shows.append(VxShow(media));
        }
    }

    // The floor and the kit, interleaved in one run so that both see the same machine load; prints
    // the medians and their ratio (aim: 1.2 at most).
    void ratio_data() { sizes(); }
    void ratio() {
        QFETCH(int, records);
        const QNetworkRequest request = bareRequest(records);
        QList<qint64> floor;
        QList<qint64> kit;
        QElapsedTimer timer;
        for (int i = 0; i < kRatioRuns; ++i) {
            timer.start();
            const QJsonDocument parsed = QJsonDocument::fromJson(bareGet(request));
            floor.append(timer.nsecsElapsed() / 1000);
            if (!parsed.isObject())
                qFatal("the bare parse failed");
            timer.start();
            kitPage(records);
            kit.append(timer.nsecsElapsed() / 1000);
        }
        // The medians, and the fastest runs: on a loaded machine a thread hop can wait long for a core,
        // and the fastest runs show the cost of the work itself.
        const double floorMs = median(floor);
        const double kitMs = median(kit);
        const double floorBest = *std::min_element(floor.cbegin(), floor.cend()) / 1000.0;
        const double kitBest = *std::min_element(kit.cbegin(), kit.cend()) / 1000.0;
        qInfo("page of %d records: bare GET + QJsonDocument parse %.3f ms, shows from the kit %.3f ms, ratio %.2f "
              "(aim <= 1.2): %s; fastest %.3f ms and %.3f ms, ratio %.2f; %s",
              records, floorMs, kitMs, kitMs / floorMs, bench::verdict(kitMs / floorMs <= 1.2), floorBest, kitBest,
              kitBest / floorBest, qPrintable(bench::loadNote()));
    }
};

QTEST_GUILESS_MAIN(BenchCataloguePage)
#include "bench_catalogue_page.moc"
