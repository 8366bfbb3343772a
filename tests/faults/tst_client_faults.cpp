// Fault injection for every client of an outside service, over real HTTP to the fake services: a
// refused connection, a connection dropped mid-answer, a 500 with an HTML page, a 200 with half its
// body, an answer that never finishes (the client's time-out), invalid UTF-8, a 10 MB body (more
// than any of them reads but the speed test) and a connection closed before any answer. Each client
// gives its caller one outcome of the kind its contract names, sends the request exactly as often
// as it says it does (the network stack sends nothing again on its own), and keeps what it had
// stored.
#include "MirelKit/CommonErrors.h"
#include "MirelKit/Vx2Service.h"
#include "Tavio_tvOS/core/CommonErrors.h"
#include "Tavio_tvOS/services/CSFDService.h"
#include "Tavio_tvOS/services/OpenSubtitlesService.h"
#include "Tavio_tvOS/services/ServiceGitLab.h"
#include "Tavio_tvOS/services/ServiceTavio.h"
#include "Tavio_tvOS/services/SpeedTest.h"
#include "WSKit/CommonErrors.h"
#include "WSKit/WebshareService.h"
#include "fanart_client/FanartClient.h"

#include "platform/AppInfo.h"
#include "platform/Config.h"
#include "platform/Device.h"
#include "platform/HttpError.h"
#include "platform/HttpProvider.h"
#include "platform/Json.h"
#include "platform/UserDefaults.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/RoundTrip.h"

#include "tests/fakes/FakeCSFD.h"
#include "tests/fakes/FakeCatalogue.h"
#include "tests/fakes/FakeFanart.h"
#include "tests/fakes/FakeFileServer.h"
#include "tests/fakes/FakeGitLab.h"
#include "tests/fakes/FakeOpenSubtitles.h"
#include "tests/fakes/FakeWebshare.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QTest>

#include <memory>

using fakes::Fault;
using namespace std::chrono_literals;

namespace {

// A row's fault: one of the service's, or a connection nobody accepts.
enum class Injected {
    Refused,
    DroppedMidAnswer,
    ServerErrorHtml,
    TruncatedBody,
    NeverFinishes,
    InvalidUtf8,
    HugeBody,
    ClosedUnanswered,
};
constexpr int kInjectedCount = int(Injected::ClosedUnanswered) + 1;
constexpr int kNotCounted = -1;  // a refused connection reaches no service that could count it
constexpr auto kTimeout = 400ms; // the clients' time-out for an answer that never finishes

Fault faultOf(Injected injected) {
    switch (injected) {
    case Injected::Refused:
        return Fault::None;
    case Injected::DroppedMidAnswer:
        return Fault::DroppedMidAnswer;
    case Injected::ServerErrorHtml:
        return Fault::ServerErrorHtml;
    case Injected::TruncatedBody:
        return Fault::TruncatedBody;
    case Injected::NeverFinishes:
        return Fault::NeverFinishes;
    case Injected::InvalidUtf8:
        return Fault::InvalidUtf8;
    case Injected::HugeBody:
        return Fault::HugeBody;
    case Injected::ClosedUnanswered:
        return Fault::ClosedUnanswered;
    }
    return Fault::None;
}

const char *nameOf(Injected injected) {
    static const char *const names[] = {"refused",    "dropped mid-answer", "500 with HTML", "truncated 200",
                                        "never ends", "invalid UTF-8",      "10 MB body",    "closed unanswered"};
    return names[int(injected)];
}

// One word for an outcome, so a table can say what each fault must give.
QString kindOf(const platform::Error &error) {
    if (const auto *http = error.as<platform::HttpError>()) {
        switch (http->kind) {
        case platform::HttpError::Kind::underlying: {
            if (http->error && http->error->is<platform::ResponseTooLargeError>())
                return QStringLiteral("too large");
            if (http->error && http->error->is<platform::RedirectRefusedError>())
                return QStringLiteral("redirect refused");
            const auto *transport = http->error ? http->error->as<platform::TransportError>() : nullptr;
            if (transport && (transport->code == QNetworkReply::TimeoutError ||
                              transport->code == QNetworkReply::OperationCanceledError))
                return QStringLiteral("timeout");
            return QStringLiteral("transport");
        }
        case platform::HttpError::Kind::statusCode:
            return QStringLiteral("status %1").arg(http->response ? http->response->statusCode : 0);
        case platform::HttpError::Kind::objectMapping:
            return QStringLiteral("objectMapping");
        default:
            return QStringLiteral("http: ") + http->description();
        }
    }
    const auto common = [](platform::CommonErrorKind kind) {
        switch (kind) {
        case platform::CommonErrorKind::objectMappingFailed:
            return QStringLiteral("objectMappingFailed");
        case platform::CommonErrorKind::wrongParameterSentOnServer:
            return QStringLiteral("wrongParameterSentOnServer");
        case platform::CommonErrorKind::notLoggedIn:
            return QStringLiteral("notLoggedIn");
        }
        return QString();
    };
    if (const auto *e = error.as<MirelKit::CommonErrors>())
        return common(e->kind);
    if (const auto *e = error.as<WSKit::CommonErrors>())
        return common(e->kind);
    if (const auto *e = error.as<tavio::CommonErrors>())
        return common(e->kind);
    if (error.is<MirelKit::DecodableProviderError>())
        return QStringLiteral("notUtf8");
    if (error.is<platform::JsonError>())
        return QStringLiteral("json");
    if (const auto *e = error.as<WSKit::WSAPIService::WSServiceError>()) {
        using E = WSKit::WSAPIService::WSServiceError;
        switch (*e) {
        case E::decodingData:
            return QStringLiteral("decodingData");
        case E::missingLoginLink:
            return QStringLiteral("missingLoginLink");
        default:
            return QStringLiteral("WSServiceError %1").arg(int(*e));
        }
    }
    return QStringLiteral("other: ") + error.description();
}

// What one subscription delivered: "ok" or the error's kind, and how many times it completed.
template <class T> struct Delivered {
    QString outcome;
    QList<T> values;
};

template <class T> Delivered<T> deliveredBy(const platform::Publisher<T> &publisher) {
    platform::testing::Recorder<T> recorder(publisher);
    if (!recorder.wait(20000))
        return {QStringLiteral("no completion"), {}};
    const std::optional<platform::Error> error = recorder.error();
    if (error && !recorder.values().isEmpty())
        return {QStringLiteral("values and an error"), recorder.values()};
    return {error ? kindOf(*error) : QStringLiteral("ok"), recorder.values()};
}

void setService(const char *name, const QUrl &base) {
    platform::Config::setForTesting(QStringLiteral("services/") + QLatin1String(name), base.toString());
}

// The fault of the row on `service` (or, for a refused connection, the refusing address as the
// client's host).
void inject(fakes::FakeService &service, const char *setting, Injected injected, const QByteArray &path = {}) {
    // Only the answer that never finishes waits for the time-out; a 10 MB answer on a loaded machine
    // may pause longer than that between two reads.
    platform::HttpClient::setTransferTimeoutForTesting(injected == Injected::NeverFinishes ? kTimeout : 0ms);
    service.clearRequests();
    service.injectFault(Fault::None);
    setService(setting, injected == Injected::Refused ? fakes::FakeService::refusingUrl() : service.baseUrl());
    service.injectFault(faultOf(injected), path);
}

// No fault any more, and the service's own address as the client's host.
void heal(fakes::FakeService &service, const char *setting) {
    service.injectFault(Fault::None);
    setService(setting, service.baseUrl());
}

void addFaultColumns() {
    QTest::addColumn<Injected>("injected");
    QTest::addColumn<QString>("expected"); // the kind of the outcome
    QTest::addColumn<int>("attempts");     // requests the service saw
}

// One row per fault, in the order of Injected: what the caller gets and how many requests went out.
void addFaultRows(const QStringList &expected, const QList<int> &attempts) {
    addFaultColumns();
    for (int i = 0; i < kInjectedCount; ++i)
        QTest::newRow(nameOf(Injected(i))) << Injected(i) << expected.at(i) << attempts.at(i);
}

// Two operations' rows, told apart by the bool column `second`: per fault, the first's, then the
// second's.
void addPairedFaultRows(const char *second, const char *firstName, const QStringList &firstExpected,
                        const char *secondName, const QStringList &secondExpected, const QList<int> &attempts) {
    addFaultColumns();
    QTest::addColumn<bool>(second);
    for (int i = 0; i < kInjectedCount; ++i) {
        for (const bool isSecond : {false, true}) {
            const QByteArray name = QByteArray(isSecond ? secondName : firstName) + ", " + nameOf(Injected(i));
            QTest::newRow(name.constData())
                << Injected(i) << (isSecond ? secondExpected : firstExpected).at(i) << attempts.at(i) << isSecond;
        }
    }
}

} // namespace

Q_DECLARE_METATYPE(Injected)

class ClientFaults : public QObject {
    Q_OBJECT

    fakes::FakeService m_catalogueService;
    fakes::FakeService m_webshareService;
    fakes::FakeService m_gitlabService;
    fakes::FakeService m_fanartService;
    fakes::FakeService m_csfdService;
    fakes::FakeService m_fileService;
    fakes::FakeService m_openSubtitlesService;
    std::unique_ptr<fakes::FakeOpenSubtitles> m_openSubtitles;
    std::unique_ptr<tavio::OpenSubtitlesService> m_os;
    std::unique_ptr<fakes::FakeCatalogue> m_catalogue;
    std::unique_ptr<fakes::FakeWebshare> m_webshare;
    std::unique_ptr<fakes::FakeGitLab> m_gitlab;
    std::unique_ptr<fakes::FakeFanart> m_fanart;
    std::unique_ptr<fakes::FakeCSFD> m_csfd;
    std::unique_ptr<fakes::FakeFileServer> m_fileServer;
    std::unique_ptr<WSKit::WebshareService> m_ws;

    // The requests for `path` (for any path when empty) the service saw.
    static void checkAttempts(const fakes::FakeService &service, const QByteArray &path, int attempts) {
        const int seen = path.isEmpty() ? service.requestCount() : service.hits(path);
        QCOMPARE(seen, attempts == kNotCounted ? 0 : attempts);
    }

    // What the Fanart client's completion gave for one movie, each time it came: "ok" or the reason.
    static QStringList fanartMovieOutcomes() {
        FanArtKit::FanartClient::shared().setApiKey(QStringLiteral("k3y"));
        struct Calls {
            QMutex mutex;
            QStringList reasons;
        };
        auto calls = std::make_shared<Calls>();
        FanArtKit::FanartClient::shared().movie(QByteArray(fakes::FakeFanart::kMovieTmdb).toLongLong(),
                                                [calls](FanArtKit::FanartResult<FanArtKit::FanArtMovie> result) {
                                                    QMutexLocker lock(&calls->mutex);
                                                    calls->reasons.append(result.isSuccess() ? QStringLiteral("ok")
                                                                                             : result.reason());
                                                });
        const auto reasons = [calls] {
            QMutexLocker lock(&calls->mutex);
            return calls->reasons;
        };
        if (!QTest::qWaitFor([&] { return !reasons().isEmpty(); }, 20000))
            return {};
        return reasons();
    }

private slots:
    void initTestCase() {
        platform::AppInfo::setPathForTesting(QStringLiteral(TAVIO_SOURCE_DIR "/tests/services/data/Info.plist"));
        platform::Device::setIdentifierForVendorForTesting(QStringLiteral("5B0C7E1A-3F9D-4C2B-8E6A-1D2F3A4B5C6D"));
        for (fakes::FakeService *service : {&m_catalogueService, &m_webshareService, &m_gitlabService, &m_fanartService,
                                            &m_csfdService, &m_fileService, &m_openSubtitlesService})
            QVERIFY(service->listen());
        m_catalogue = std::make_unique<fakes::FakeCatalogue>(m_catalogueService);
        m_webshare = std::make_unique<fakes::FakeWebshare>(m_webshareService);
        m_gitlab = std::make_unique<fakes::FakeGitLab>(m_gitlabService);
        m_fanart = std::make_unique<fakes::FakeFanart>(m_fanartService);
        m_csfd = std::make_unique<fakes::FakeCSFD>(m_csfdService);
        m_fileServer = std::make_unique<fakes::FakeFileServer>(m_fileService);

        // A stored Webshare login, made the real way; every fault below must leave it stored.
        m_webshare->addAccount({QStringLiteral("jana"), QStringLiteral("jana@example.cz"), QStringLiteral("Ab3.xY/9"),
                                QStringLiteral("c53548ea7d1289fc79108b5c2cbc6e85173fc2b6")});
        m_webshare->addFile(QStringLiteral("clip"), QStringLiteral("clip.mp4"), QByteArray(256 * 1024, 'v'));
        m_webshare->addFile(QString::fromLatin1(tavio::SpeedTest::kTestFileIdent), QStringLiteral("speed.bin"),
                            QByteArray(256 * 1024, 's'), "application/octet-stream");
        setService("webshare", m_webshareService.baseUrl());
        m_ws = std::make_unique<WSKit::WebshareService>();
        const auto login = deliveredBy(m_ws->connect(QStringLiteral("jana"), QStringLiteral("Žluťoučký kůň 42"), true));
        QCOMPARE(login.outcome, QStringLiteral("ok"));
        QVERIFY(m_ws->isLoggedIn());

        // A stored OpenSubtitles login, made the real way too.
        m_openSubtitles = std::make_unique<fakes::FakeOpenSubtitles>(m_openSubtitlesService);
        m_openSubtitles->addAccount(QStringLiteral("petr"), QStringLiteral("tajné heslo"));
        m_openSubtitles->addSubtitle({QStringLiteral("0111161"), QStringLiteral("cs"), 8.5, 1001,
                                      QStringLiteral("vykoupeni.cs.srt"), "1\n00:00:01,000 --> 00:00:02,000\nAhoj\n"});
        platform::Config::setForTesting(QStringLiteral("secrets/openSubtitlesApiKey"),
                                        QString::fromLatin1(fakes::FakeOpenSubtitles::kApiKey));
        setService("opensubtitles", m_openSubtitlesService.baseUrl());
        m_os = std::make_unique<tavio::OpenSubtitlesService>(std::make_unique<tavio::OSService>(),
                                                             std::make_unique<tavio::OpenSubtitlesStore>());
        const auto osLogin = deliveredBy(m_os->login(QStringLiteral("petr"), QStringLiteral("tajné heslo")));
        QCOMPARE(osLogin.outcome, QStringLiteral("ok"));
        QVERIFY(m_os->storage().token());
    }

    void cleanupTestCase() {
        platform::HttpClient::setTransferTimeoutForTesting(0ms);
        platform::AppInfo::setPathForTesting({});
        platform::Config::resetForTesting();
        platform::Device::resetForTesting();
    }

    // The JSON pipeline (a page of titles) repeats only failures of the client itself and maps
    // undecodable bodies onto objectMappingFailed; the stream list maps before decoding, so its
    // decoding failures pass as they are.
    void catalogue_data() {
        addPairedFaultRows(
            "streams", "page",
            {"transport", "transport", "status 500", "objectMappingFailed", "timeout", "objectMappingFailed",
             "too large", "transport"},
            "streams", {"transport", "transport", "status 500", "json", "timeout", "notUtf8", "too large", "transport"},
            {kNotCounted, 2, 1, 1, 2, 1, 1, 2});
    }
    void catalogue() {
        QFETCH(Injected, injected);
        QFETCH(QString, expected);
        QFETCH(int, attempts);
        QFETCH(bool, streams);
        inject(m_catalogueService, "catalogue", injected);
        MirelKit::Vx2Service service;
        if (streams) {
            const auto delivered = deliveredBy(service.getStreams(QString::fromLatin1(fakes::FakeCatalogue::kKolja)));
            QCOMPARE(delivered.outcome, expected);
            checkAttempts(m_catalogueService, QByteArray("/api/media/") + fakes::FakeCatalogue::kKolja + "/streams",
                          attempts);
        } else {
            const auto delivered =
                deliveredBy(service.getShows(MirelKit::VxFilterType::movie, MirelKit::VxCategoryItem::popular, 1, {}));
            QCOMPARE(delivered.outcome, expected);
            checkAttempts(m_catalogueService, "/api/media/filter/all", attempts);
        }
    }

    // Webshare's answers are read whatever their status; only failures of the client itself are sent
    // again, and an answer whose status says no once more after a new login, as a refused token would
    // be (an answer over the size limit is not read at all, so not so). No fault touches the stored
    // login, which works again as soon as the host does.
    void webshare_data() {
        addFaultRows({"transport", "transport", "missingLoginLink", "missingLoginLink", "timeout", "decodingData",
                      "too large", "transport"},
                     {kNotCounted, 2, 1, 1, 2, 1, 1, 2});
    }
    void webshare() {
        QFETCH(Injected, injected);
        QFETCH(QString, expected);
        QFETCH(int, attempts);
        inject(m_webshareService, "webshare", injected, fakes::FakeWebshare::kFileLink);
        const QString clip = QStringLiteral("clip");
        QCOMPARE(deliveredBy(m_ws->getStream(clip)).outcome, expected);
        checkAttempts(m_webshareService, fakes::FakeWebshare::kFileLink, attempts);

        QVERIFY(m_ws->isLoggedIn());
        heal(m_webshareService, "webshare");
        const auto again = deliveredBy(m_ws->getStream(clip));
        QCOMPARE(again.outcome, QStringLiteral("ok"));
        QCOMPARE(again.values.value(0).link.value_or(QString()), m_webshare->linkFor(clip));
    }

    // The release check sends again after a failure of the client; whatever answer comes is decoded,
    // and its failures pass unchanged.
    void gitlab_data() {
        addFaultRows({"transport", "transport", "json", "json", "timeout", "json", "too large", "transport"},
                     {kNotCounted, 2, 1, 1, 2, 1, 1, 2});
    }
    void gitlab() {
        QFETCH(Injected, injected);
        QFETCH(QString, expected);
        QFETCH(int, attempts);
        platform::Config::setForTesting(QStringLiteral("gitlab/project"),
                                        QString::fromLatin1(fakes::FakeGitLab::kProject));
        platform::Config::setForTesting(QStringLiteral("secrets/gitlabToken"),
                                        QString::fromLatin1(fakes::FakeGitLab::kToken));
        inject(m_gitlabService, "gitlab", injected);
        const tavio::ServiceGitLab service;
        QCOMPARE(deliveredBy(service.getLatestRelease()).outcome, expected);
        checkAttempts(m_gitlabService, fakes::FakeGitLab::releasesPath(), attempts);
    }

    // The Fanart client never repeats; each operation's completion comes once, with the text its
    // table gives: a failed request (an answer over its limit too) or an error status "No data
    // found", a 200 that does not decode "Parse Error".
    void fanart_data() {
        addFaultRows({"No data found", "No data found", "No data found", "Parse Error", "No data found", "Parse Error",
                      "No data found", "No data found"},
                     {kNotCounted, 1, 1, 1, 1, 1, 1, 1});
    }
    void fanart() {
        QFETCH(Injected, injected);
        QFETCH(QString, expected);
        QFETCH(int, attempts);
        inject(m_fanartService, "fanart", injected);
        QCOMPARE(fanartMovieOutcomes(), QStringList{expected});
        checkAttempts(m_fanartService, {}, attempts);
    }

    // A ČSFD lookup is never repeated and its publisher never fails: a failure comes as one failed
    // result. An error page or a page that is no film page is read like any page: no related ids.
    void csfd_data() {
        addFaultRows({"transport", "transport", "no ids", "ids", "timeout", "ids", "too large", "transport"},
                     {kNotCounted, 1, 1, 1, 1, 1, 1, 1});
    }
    void csfd() {
        QFETCH(Injected, injected);
        QFETCH(QString, expected);
        QFETCH(int, attempts);
        inject(m_csfdService, "csfd", injected);
        tavio::CSFDService service;
        const auto delivered = deliveredBy(service.fetchRelated(QString::fromLatin1(fakes::FakeCSFD::kMovie), false));
        QCOMPARE(delivered.outcome, QStringLiteral("ok"));
        QCOMPARE(delivered.values.size(), 1);
        const platform::Result<QStringList> &result = delivered.values.constFirst();
        const QString outcome = !result ? kindOf(result.error())
                                        : (result.value().isEmpty() ? QStringLiteral("no ids") : QStringLiteral("ids"));
        QCOMPARE(outcome, expected);
        checkAttempts(m_csfdService, {}, attempts);
    }

    // The usage report is sent again after a failure of the client and takes any answer short of its
    // limit as done.
    void usageReport_data() {
        addFaultRows({"transport", "transport", "ok", "ok", "timeout", "ok", "too large", "transport"},
                     {kNotCounted, 2, 1, 1, 2, 1, 1, 2});
    }
    void usageReport() {
        QFETCH(Injected, injected);
        QFETCH(QString, expected);
        QFETCH(int, attempts);
        inject(m_fileService, "fileserver", injected);
        const tavio::ServiceTavio service(platform::HttpPlugins{});
        QCOMPARE(deliveredBy(service.postData()).outcome, expected);
        checkAttempts(m_fileService, fakes::FakeFileServer::kDevices, attempts);
    }

    // The speed test's download is not repeated and is bounded by the test's own time limit; a failed
    // test leaves the last stored speed alone, a finished one replaces it.
    void speedTest_data() {
        addFaultRows({"transport", "transport", "status 500", "ok", "timeout", "ok", "ok", "transport"},
                     {kNotCounted, 1, 1, 1, 1, 1, 1, 1});
    }
    void speedTest() {
        QFETCH(Injected, injected);
        QFETCH(QString, expected);
        QFETCH(int, attempts);
        const QByteArray file = "/range/speed.bin";
        heal(m_webshareService, "webshare");
        m_webshareService.clearRequests();
        m_webshareService.injectFault(faultOf(injected), file);
        if (injected == Injected::Refused)
            m_webshare->script(fakes::FakeWebshare::kFileLink,
                               fakes::FakeWebshare::xmlReply(
                                   {{QStringLiteral("status"), QStringLiteral("OK")},
                                    {QStringLiteral("link"), fakes::FakeService::refusingUrl().toString() + file}}));
        const auto cleanup = qScopeGuard([this] { m_webshare->clearScripts(); });
        platform::UserDefaults::standard().setValue(QStringLiteral("NetworkSpeed"), 123.0);

        QElapsedTimer clock;
        clock.start();
        tavio::SpeedTest test(
            *m_ws, [clock] { return double(clock.nsecsElapsed()) / 1e9; },
            injected == Injected::NeverFinishes ? std::chrono::milliseconds(kTimeout) : std::chrono::milliseconds(20s));
        QCOMPARE(deliveredBy(test.test()).outcome, expected);
        checkAttempts(m_webshareService, file, attempts);
        const double stored = platform::UserDefaults::standard().doubleValue(QStringLiteral("NetworkSpeed"));
        if (expected == QLatin1String("ok"))
            QVERIFY(stored != 123.0);
        else
            QCOMPARE(stored, 123.0);
    }

    // OpenSubtitles: the login validates its status, the search takes any answer to decoding; both
    // repeat only failures of the client and map undecodable answers onto objectMappingFailed. A
    // failed login leaves the stored one as it was.
    void openSubtitles_data() {
        addPairedFaultRows("search", "login",
                           {"transport", "transport", "status 500", "objectMappingFailed", "timeout",
                            "objectMappingFailed", "too large", "transport"},
                           "search",
                           {"transport", "transport", "objectMappingFailed", "objectMappingFailed", "timeout",
                            "objectMappingFailed", "too large", "transport"},
                           {kNotCounted, 2, 1, 1, 2, 1, 1, 2});
    }
    void openSubtitles() {
        QFETCH(Injected, injected);
        QFETCH(QString, expected);
        QFETCH(int, attempts);
        QFETCH(bool, search);
        const QByteArray path = search ? fakes::FakeOpenSubtitles::kSearch : fakes::FakeOpenSubtitles::kLogin;
        const std::optional<QString> token = m_os->storage().token();
        inject(m_openSubtitlesService, "opensubtitles", injected, path);
        const auto delivered =
            search ? deliveredBy(m_os->api().find(QStringLiteral("tt0111161"), {QStringLiteral("cs")},
                                                  token.value_or(QString())))
                         .outcome
                   : deliveredBy(m_os->login(QStringLiteral("petr"), QStringLiteral("tajné heslo"))).outcome;
        QCOMPARE(delivered, expected);
        checkAttempts(m_openSubtitlesService, path, attempts);
        QCOMPARE(m_os->storage().username(), std::optional<QString>(QStringLiteral("petr")));
        QCOMPARE(m_os->storage().password(), std::optional<QString>(QStringLiteral("tajné heslo")));
        QCOMPARE(m_os->storage().token(), token);
    }

    // A service that redirects to another host: every client whose requests carry a credential
    // (the catalogue's access token, Webshare's app credential and wst, the GitLab token, the
    // OpenSubtitles key, password and token, the Fanart key) refuses it, after one request, and the
    // other host hears nothing. ČSFD's page carries none, so its redirect is followed.
    void redirectsOffTheOrigin_data() {
        QTest::addColumn<QString>("client");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("elsewhere"); // requests the other host saw
        for (const char *client :
             {"catalogue", "webshare", "gitlab", "opensubtitles login", "opensubtitles search", "fanart", "csfd"}) {
            for (const int status : {302, 307}) {
                const QByteArray name = QByteArray(client) + ", " + QByteArray::number(status);
                QTest::newRow(name.constData())
                    << QString::fromLatin1(client) << status << (qstrcmp(client, "csfd") == 0 ? 1 : 0);
            }
        }
    }
    void redirectsOffTheOrigin() {
        QFETCH(QString, client);
        QFETCH(int, status);
        QFETCH(int, elsewhere);
        fakes::FakeService other;
        QVERIFY(other.listen());
        const auto redirect = [&](fakes::FakeService &service, const char *setting, const QByteArray &path) {
            platform::HttpClient::setTransferTimeoutForTesting(0ms);
            heal(service, setting);
            service.clearRequests();
            service.redirectElsewhere(other.baseUrl(), status, path);
            return &service;
        };
        fakes::FakeService *origin = nullptr;
        QString outcome;
        if (client == QLatin1String("catalogue")) {
            origin = redirect(m_catalogueService, "catalogue", {});
            MirelKit::Vx2Service service;
            outcome =
                deliveredBy(service.getShows(MirelKit::VxFilterType::movie, MirelKit::VxCategoryItem::popular, 1, {}))
                    .outcome;
        } else if (client == QLatin1String("webshare")) {
            origin = redirect(m_webshareService, "webshare", fakes::FakeWebshare::kFileLink);
            outcome = deliveredBy(m_ws->getStream(QStringLiteral("clip"))).outcome;
            QVERIFY(m_ws->isLoggedIn());
        } else if (client == QLatin1String("gitlab")) {
            platform::Config::setForTesting(QStringLiteral("gitlab/project"),
                                            QString::fromLatin1(fakes::FakeGitLab::kProject));
            platform::Config::setForTesting(QStringLiteral("secrets/gitlabToken"),
                                            QString::fromLatin1(fakes::FakeGitLab::kToken));
            origin = redirect(m_gitlabService, "gitlab", {});
            outcome = deliveredBy(tavio::ServiceGitLab().getLatestRelease()).outcome;
        } else if (client.startsWith(QLatin1String("opensubtitles"))) {
            const bool search = client.endsWith(QLatin1String("search"));
            const std::optional<QString> token = m_os->storage().token();
            origin = redirect(m_openSubtitlesService, "opensubtitles",
                              search ? fakes::FakeOpenSubtitles::kSearch : fakes::FakeOpenSubtitles::kLogin);
            outcome = search ? deliveredBy(m_os->api().find(QStringLiteral("tt0111161"), {QStringLiteral("cs")},
                                                            token.value_or(QString())))
                                   .outcome
                             : deliveredBy(m_os->login(QStringLiteral("petr"), QStringLiteral("tajné heslo"))).outcome;
            QCOMPARE(m_os->storage().token(), token);
        } else if (client == QLatin1String("fanart")) {
            origin = redirect(m_fanartService, "fanart", {});
            outcome = fanartMovieOutcomes().value(0, QStringLiteral("no completion"));
        } else {
            origin = redirect(m_csfdService, "csfd", {});
            const auto delivered =
                deliveredBy(tavio::CSFDService().fetchRelated(QString::fromLatin1(fakes::FakeCSFD::kMovie), false));
            QCOMPARE(delivered.values.size(), 1);
            outcome = delivered.values.constFirst() ? QStringLiteral("ok") : QStringLiteral("failed");
        }
        const auto cleanup = qScopeGuard([origin] { origin->injectFault(Fault::None); });
        // Nothing goes out late either, as far as a later request to the other host, through the same
        // network thread, shows: a hop to it would have been sent before, if not always on the same
        // connection. A hop that was followed has arrived, as the outcome came from its answer.
        QVERIFY(platform::testing::roundTrip(other.url(QStringLiteral("/settled"))));
        QCOMPARE(other.requestCount() - other.hits("/settled"), elsewhere);
        QCOMPARE(origin->requestCount(), 1);
        if (elsewhere == 0)
            QVERIFY2(outcome != QLatin1String("ok"), qPrintable(outcome));
    }
};

QTEST_GUILESS_MAIN(ClientFaults)
#include "tst_client_faults.moc"
