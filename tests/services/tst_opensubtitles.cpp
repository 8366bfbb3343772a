/*
 * Tests the OpenSubtitles client (OSService), the login flow of OpenSubtitlesService, and
 * OpenSubtitlesStore, the store that keeps credentials in the keychain. The fake service gets
 * accounts and subtitles in initTestCase, and one real login there supplies the token that the
 * search and download tests send. init clears recorded requests, drops and scripted replies, so
 * each test starts from the fake's normal answers. OpenSubtitlesStore objects all share keychain
 * items under kService, so a store made inside a test sees what the service's own store wrote.
 * CountingStore replaces the keychain where the test must see which credentials were read.
 */
#include "Tavio_tvOS/core/CommonErrors.h"
#include "Tavio_tvOS/services/OSService.h"
#include "Tavio_tvOS/services/OpenSubtitlesService.h"
#include "platform/Config.h"
#include "platform/HttpError.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "platform/testing/Recorder.h"
#include "tests/fakes/FakeOpenSubtitles.h"
#include "tests/tools/Patience.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace tavio;
using fakes::FakeOpenSubtitles;
using fakes::Reply;
using platform::testing::Recorder;
using Language = OSService::Language;
using tavio::test::kPatienceMs;

// These types are registered so they can serve as QTest data columns.
Q_DECLARE_METATYPE(Language)
Q_DECLARE_METATYPE(fakes::Reply)
Q_DECLARE_METATYPE(QList<tavio::OSData>)

namespace {

const QString kUser = QStringLiteral("jana");
// Non-ASCII letters, an ampersand and quotes make sure the password survives JSON and keychain
// encoding. They also give a clear string to search for in log messages.
const QString kPassword = QStringLiteral("Žluťoučký kůň & \"42\"");
// The keychain service name under which every OpenSubtitlesStore item is read and written.
const QString kService = QStringLiteral("com.tavio.opensubtitles");

// A search entry: language, rating (none when negative), file id (none when 0).
OSData entry(const QString &language, double rating, qint64 fileId = 1) {
    Attributes attributes;
    attributes.language = language;
    if (rating >= 0)
        attributes.ratings = rating;
    if (fileId) {
        File file;
        file.id = fileId;
        file.fileName = QStringLiteral("f%1.srt").arg(fileId);
        attributes.files = QList<File>{file};
    }
    // The entry id is the file id as text, so fileId 0 gives id "0" together with no file list.
    return OSData{QString::number(fileId), QStringLiteral("subtitle"), attributes};
}

// True only when the recorder ended with an error of the expected type that equals it. It is false
// when there is no error or the error is of another type.
template <class T> bool failsWith(const Recorder<T> &recorder, auto expected) {
    const std::optional<platform::Error> error = recorder.error();
    const auto *value = error ? error->template as<decltype(expected)>() : nullptr;
    return value && *value == expected;
}

// Records what the service reads from its store, so a test can see that a read did not happen.
class CountingStore : public OpenSubtitlesStoring {
public:
    // Records the read before answering, so a test can tell from reads whether the username was
    // asked for.
    std::optional<QString> username() const override {
        reads.append(QStringLiteral("username"));
        return m_username;
    }
    void setUsername(const std::optional<QString> &value) override { m_username = value; }
    // The password read is recorded too. The token read is not recorded, so reads lists only
    // credentials.
    std::optional<QString> password() const override {
        reads.append(QStringLiteral("password"));
        return m_password;
    }
    void setPassword(const std::optional<QString> &value) override { m_password = value; }
    std::optional<QString> token() const override { return m_token; }
    void setToken(const std::optional<QString> &value) override { m_token = value; }

    // Mutable, because the reads happen in const getters.
    mutable QStringList reads;
    std::optional<QString> m_username, m_password, m_token;
};

} // namespace

// The OpenSubtitles client, login and keychain store against a fake OpenSubtitles over real HTTP
// and a real keychain.
class TestOpenSubtitles : public QObject {
    Q_OBJECT

    fakes::FakeService m_service;
    // Kept for the whole run, because later tests script replies and clear scripts on it.
    std::unique_ptr<FakeOpenSubtitles> m_os;
    // The token from the login in initTestCase, sent as Authorization by the find tests.
    QString m_token;

    void clearKeychain() {
        for (const char *item : {"username", "password", "token"})
            QVERIFY(!platform::Keychain::remove(kService, QString::fromLatin1(item)));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_service.listen());
        m_os = std::make_unique<FakeOpenSubtitles>(m_service);
        m_os->addAccount(kUser, kPassword);
        const auto add = [this](const QString &imdbid, const QString &language, double rating, qint64 id,
                                const QString &name) {
            m_os->addSubtitle({imdbid, language, rating, id, name, "1\n00:00:01,000 --> 00:00:02,000\nAhoj\n"});
        };
        // tt0111161: two Czech files (the better rated second), Slovak in upper case, English.
        add("0111161", "cs", 7.5, 11, "cs-low.srt");
        add("0111161", "cs", 9.1, 12, "cs-high.srt");
        add("0111161", "SK", 6.0, 21, "sk.srt");
        add("0111161", "en", 8.0, 31, "en.srt");
        // tt0068646: no Slovak subtitle.
        add("0068646", "cs", 8.0, 41, "cs.srt");
        add("0068646", "en", 8.0, 42, "en.srt");
        // tt0050083: the best Czech entry has no file, a worse one has.
        add("0050083", "cs", 9.0, 51, "");
        add("0050083", "cs", 5.0, 52, "cs.srt");
        add("0050083", "sk", 5.0, 53, "sk.srt");
        add("0050083", "en", 5.0, 54, "en.srt");
        platform::Config::setForTesting(QStringLiteral("services/opensubtitles"), m_service.baseUrl().toString());
        platform::Config::setForTesting(QStringLiteral("secrets/openSubtitlesApiKey"),
                                        QString::fromLatin1(FakeOpenSubtitles::kApiKey));
        OSService api;
        Recorder login(api.login(kUser, kPassword));
        QVERIFY(login.wait(kPatienceMs));
        // Fails the whole run if the fake does not hand out a token, because the search tests
        // depend on it.
        QVERIFY(login.lastValue() && login.lastValue()->token);
        m_token = *login.lastValue()->token;
    }

    void init() {
        m_service.clearRequests();
        m_service.dropRequests(0);
        m_os->clearScripts();
    }

    void searchId_data() {
        QTest::addColumn<QString>("imdbid");
        QTest::addColumn<QString>("searchId");
        // The expected value is what follows the last "t". "tt01t23" splits into "", "", "01",
        // "23", which leaves "23". When there is no t, the whole input is kept.
        QTest::newRow("tt and digits, zeros kept") << "tt0111161"
                                                   << "0111161";
        QTest::newRow("a t among the digits") << "tt01t23"
                                              << "23";
        QTest::newRow("no t") << "0111161"
                              << "0111161";
        QTest::newRow("empty") << ""
                               << "";
        // "ttt" ends in a t, so nothing is left. An empty result and a missing result both compare
        // as "".
        QTest::newRow("only t") << "ttt"
                                << "";
    }
    void searchId() {
        QFETCH(QString, imdbid);
        QFETCH(QString, searchId);
        QCOMPARE(OSService::searchId(imdbid).value_or(QString()), searchId);
    }

    // Which entry each language's download takes: the best rated in that language, the first of
    // equals, never a later one in place of a first without files.
    void bestFilePerLanguage_data() {
        QTest::addColumn<QList<OSData>>("data");
        QTest::addColumn<Language>("language");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("higher rating wins")
            << QList<OSData>{entry("cs", 7.5, 1), entry("cs", 9.1, 2)} << Language::cz << "2";
        // Both Czech entries are rated 8. The first in the answer, id 1, is kept, and the English
        // 9 does not count.
        QTest::newRow("equal ratings: first in the answer")
            << QList<OSData>{entry("cs", 8, 1), entry("en", 9, 5), entry("cs", 8, 2)} << Language::cz << "1";
        QTest::newRow("upper-case code counts") << QList<OSData>{entry("EN", 1, 3)} << Language::en << "3";
        QTest::newRow("other languages ignored")
            << QList<OSData>{entry("cs", 9, 1), entry("de", 9, 2)} << Language::sk << "";
        // An entry with no rating ranks below a rated one, even a rating of 2.
        QTest::newRow("rated before unrated")
            << QList<OSData>{entry("sk", -1, 1), entry("sk", 2, 2)} << Language::sk << "2";
        // The file-less entry, rated 9, is still chosen. find then fails with emptyData, as the
        // tt0050083 row of findFailures shows.
        QTest::newRow("best has no file: still taken")
            << QList<OSData>{entry("cs", 5, 1), entry("cs", 9, 0)} << Language::cz << "0";
        // With no attributes there is no language to match, so nothing is chosen.
        QTest::newRow("no attributes") << QList<OSData>{OSData{QStringLiteral("7"), {}, {}}} << Language::cz << "";
    }
    void bestFilePerLanguage() {
        QFETCH(QList<OSData>, data);
        QFETCH(Language, language);
        QFETCH(QString, chosen);
        // orderedByRating sorts first and choice then takes the first entry in the language. This
        // is why the first of equals is the one kept.
        const std::optional<OSData> choice = OSService::choice(OSService::orderedByRating(data), language);
        QCOMPARE(choice ? *choice->id : QString(), chosen);
    }

    void findDownloadsOnePerLanguage() {
        OSService api;
        // Asks for three languages, and each must yield one download, in the order asked.
        Recorder recorder(api.find(QStringLiteral("tt0111161"), {"cs", "sk", "en"}, m_token));
        QVERIFY(recorder.wait(kPatienceMs));
        QVERIFY2(recorder.finished(), recorder.error() ? qPrintable(recorder.error()->description()) : "");
        const QList<OSDownload> downloads = recorder.values().value(0);
        QCOMPARE(downloads.size(), 3);
        // cs-high, id 12 rated 9.1, is chosen over cs-low. The name joins the file name with the
        // language's codes.
        QCOMPARE(*downloads.at(0).langName, QStringLiteral("cs-high.srt_cs_ces_cze_ces"));
        QCOMPARE(*downloads.at(1).langName, QStringLiteral("sk.srt_sk_slk_slo_slk"));
        QCOMPARE(*downloads.at(2).langName, QStringLiteral("en.srt_en_eng_eng_eng_ang"));
        // The download URL path holds the chosen file id and its name.
        QCOMPARE(downloads.at(0).downloadURL()->path(), QStringLiteral("/files/12/cs-high.srt"));
        QCOMPARE(m_service.hits(FakeOpenSubtitles::kSearch), 1);
        // One search for all languages together, then one download request per language.
        QCOMPARE(m_service.hits(FakeOpenSubtitles::kDownload), 3);
        const auto search = m_service.requests(FakeOpenSubtitles::kSearch).first();
        // The leading "tt" is dropped, the zeros are kept, and the comma-joined language list is
        // percent-encoded.
        QCOMPARE(search.query(), QByteArray("imdb_id=0111161&languages=cs%2Csk%2Cen"));
        QCOMPARE(search.header("Authorization"), m_token.toUtf8());
    }

    void findFailures_data() {
        QTest::addColumn<QString>("imdbid");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("searches");
        // A single language without a subtitle fails the whole find, even though Czech and English
        // exist.
        QTest::newRow("no Slovak subtitle") << "tt0068646"
                                            << "emptyData" << 1;
        // Only the best-rated entry is considered, so the file-less Czech entry fails the find
        // even though a worse one has a file.
        QTest::newRow("best Czech entry without file") << "tt0050083"
                                                       << "emptyData" << 1;
        // An id that gives no search id fails before any request, so the search count stays 0.
        QTest::newRow("empty id") << ""
                                  << "noImdbID" << 0;
        QTest::newRow("only t") << "tt"
                                << "noImdbID" << 0;
    }
    void findFailures() {
        QFETCH(QString, imdbid);
        QFETCH(QString, failure);
        QFETCH(int, searches);
        OSService api;
        Recorder recorder(api.find(imdbid, {"cs", "sk", "en"}, m_token));
        QVERIFY(recorder.wait(kPatienceMs));
        QVERIFY(recorder.values().isEmpty());
        QVERIFY(failsWith(recorder,
                          failure == u"emptyData" ? OSService::OSError::emptyData : OSService::OSError::noImdbID));
        QCOMPARE(m_service.hits(FakeOpenSubtitles::kSearch), searches);
    }

    void downloadWithoutFileNameIsNamedAfterTheId() {
        // The scripted download answer has a link but no file name.
        m_os->script(FakeOpenSubtitles::kDownload, Reply::withBody("{\"link\": \"https://d.example/1\"}"));
        OSService api;
        Recorder recorder(api.find(QStringLiteral("tt0111161"), {}, m_token));
        QVERIFY(recorder.wait(kPatienceMs));
        // The name falls back to the IMDb id. With no languages given, the first download is the
        // Czech one.
        QCOMPARE(*recorder.values().value(0).value(0).langName, QStringLiteral("tt0111161_cs_ces_cze_ces"));
        QCOMPARE(m_service.lastRequest().target.contains("languages="), false);
    }

    void emptySearchAnswerIsAMappingFailure() {
        // A 200 reply with an empty body.
        m_os->script(FakeOpenSubtitles::kSearch, Reply::withStatus(200));
        OSService api;
        Recorder recorder(api.find(QStringLiteral("tt0111161"), {}, m_token));
        QVERIFY(recorder.wait(kPatienceMs));
        const auto *error = recorder.error() ? recorder.error()->as<CommonErrors>() : nullptr;
        QVERIFY(error && error->kind == CommonErrors::Kind::objectMappingFailed);
        // The description ends with the status and a data length of 0. No download is tried after
        // the failed mapping.
        QVERIFY(error->description().endsWith(QStringLiteral("Status Code: 200, Data Length: 0")));
        QCOMPARE(m_service.hits(FakeOpenSubtitles::kDownload), 0);
    }

    void retryOnceThenFail_data() {
        QTest::addColumn<int>("drops");
        QTest::newRow("one drop") << 1;
        QTest::newRow("two drops") << 2;
    }
    void retryOnceThenFail() {
        QFETCH(int, drops);
        m_service.dropRequests(drops);
        OSService api;
        Recorder recorder(api.getDownload(QStringLiteral("31"), QStringLiteral("en.srt"), m_token));
        QVERIFY(recorder.wait(kPatienceMs));
        // Two download hits in both rows: one attempt and exactly one retry. With one drop the
        // retry succeeds, and with two it fails.
        QCOMPARE(m_service.hits(FakeOpenSubtitles::kDownload), 2);
        if (drops == 1) {
            QCOMPARE(*recorder.lastValue()->fname, QStringLiteral("en.srt"));
        } else {
            const auto *http = recorder.error() ? recorder.error()->as<platform::HttpError>() : nullptr;
            // The second drop comes back as an underlying HTTP error, not as a mapping error.
            QVERIFY(http && http->kind == platform::HttpError::Kind::underlying);
        }
    }

    // The login keeps what it used and the token it got, in the keychain only.
    void loginStoresCredentialsAndToken() {
        clearKeychain();
        OpenSubtitlesService service(std::make_unique<OSService>(), std::make_unique<OpenSubtitlesStore>());
        // Any log message that contains the password during login fails the test.
        QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
            QVERIFY2(!m.contains(kPassword), qPrintable(m));
        });
        Recorder recorder(service.login(kUser, kPassword));
        QVERIFY(recorder.wait(kPatienceMs));
        // The previous handler is put back right after the login, so the check covers only that
        // call.
        qInstallMessageHandler(previous);
        const QString token = *recorder.lastValue()->token;
        OpenSubtitlesStore store;
        QCOMPARE(store.username(), kUser);
        QCOMPARE(store.password(), kPassword);
        QCOMPARE(store.token(), token);
        // The token is stored as a JSON string, in quotes.
        QCOMPARE(*platform::Keychain::readData(kService, QStringLiteral("token")).value(), '"' + token.toUtf8() + '"');
        // The defaults are written out first, so the file on disk shows whether the token leaked
        // there.
        platform::UserDefaults::standard().synchronize();
        QFile preferences(platform::UserDefaults::standard().fileName());
        if (preferences.open(QIODevice::ReadOnly))
            QVERIFY(!preferences.readAll().contains(token.toUtf8()));

        // A stored name with a given password: the stored name is used, and both are stored again.
        store.setUsername(kUser);
        store.setPassword(QStringLiteral("old"));
        // No name is given, so the stored name must be used. The request body shows which name was
        // sent.
        Recorder again(service.login(std::nullopt, kPassword));
        QVERIFY(again.wait(kPatienceMs));
        QVERIFY(again.finished());
        QCOMPARE(QJsonDocument::fromJson(m_service.lastRequest().body)["username"].toString(), kUser);
        QCOMPARE(store.password(), kPassword);
        // Each login gets a new token from the fake, so a changed token shows it was stored again.
        QVERIFY(store.token() != token);
    }

    void loginOutcomes_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<QString>("storedToken");
        // The reply is accepted but has no token. The credentials are stored and the old token
        // stays.
        QTest::newRow("accepted without a token keeps the old one")
            << Reply::withBody("{\"user\": {\"vip\": false}, \"status\": 200}") << true << "old-token";
        // A reply that cannot be decoded delivers nothing and leaves all three items as they were.
        QTest::newRow("undecodable answer stores nothing") << Reply::withBody("<html>") << false << "old-token";
        QTest::newRow("refused stores nothing")
            << Reply::withBody("{\"message\": \"Error, invalid username/password\", \"status\": 401}",
                               "application/json", 401)
            << false << "old-token";
        // Only a reply that carries a token replaces the stored one.
        QTest::newRow("new token") << Reply::withBody("{\"token\": \"new-token\"}") << true << "new-token";
    }
    void loginOutcomes() {
        QFETCH(Reply, reply);
        QFETCH(bool, delivered);
        QFETCH(QString, storedToken);
        // A separate store over the same keychain items sets the old values that the service's
        // store will read.
        OpenSubtitlesStore store;
        store.setUsername(QStringLiteral("old-user"));
        store.setPassword(QStringLiteral("old-password"));
        store.setToken(QStringLiteral("old-token"));
        m_os->script(FakeOpenSubtitles::kLogin, reply);
        OpenSubtitlesService service(std::make_unique<OSService>(), std::make_unique<OpenSubtitlesStore>());
        Recorder recorder(service.login(kUser, kPassword));
        QVERIFY(recorder.wait(kPatienceMs));
        QCOMPARE(recorder.values().size(), delivered ? 1 : 0);
        // Each row expects one login request, so a refused login is not sent again.
        QCOMPARE(m_service.hits(FakeOpenSubtitles::kLogin), 1); // a refusal is not asked again
        QCOMPARE(store.username(), delivered ? kUser : QStringLiteral("old-user"));
        QCOMPARE(store.password(), delivered ? kPassword : QStringLiteral("old-password"));
        QCOMPARE(store.token(), storedToken);
        if (reply.status == 401)
            QVERIFY(failsWith(recorder, CommonErrors::notLoggedIn()));
    }

    void missingCredentialsSendNothing_data() {
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("storedPassword");
        QTest::addColumn<QStringList>("reads");
        // Reads stop at the first missing credential, and no request is sent.
        QTest::newRow("nothing given or stored") << ""
                                                 << "" << QStringList{"username"};
        // The name is read first. When it is missing, the stored password is never read.
        QTest::newRow("stored password, no name: the password is not read") << ""
                                                                            << "secret" << QStringList{"username"};
        // The name is present, so the password is read next and found missing.
        QTest::newRow("stored name, no password") << "jana"
                                                  << "" << QStringList{"username", "password"};
    }
    void missingCredentialsSendNothing() {
        QFETCH(QString, storedName);
        QFETCH(QString, storedPassword);
        QFETCH(QStringList, reads);
        // Ownership moves to the service, so counting keeps a reference for reading reads
        // afterwards.
        auto store = std::make_unique<CountingStore>();
        if (!storedName.isEmpty())
            store->m_username = storedName;
        if (!storedPassword.isEmpty())
            store->m_password = storedPassword;
        CountingStore &counting = *store;
        OpenSubtitlesService service(std::make_unique<OSService>(), std::move(store));
        Recorder recorder(service.login(std::nullopt, std::nullopt));
        QVERIFY(recorder.wait(kPatienceMs));
        // Given and stored credentials are both missing, so the login fails with
        // missingLoginCredentials and no HTTP request is made.
        QVERIFY(failsWith(recorder, OpenSubtitlesService::OSError::missingLoginCredentials));
        QCOMPARE(recorder.error()->description(), QStringLiteral("We dont have your credentials to login."));
        QCOMPARE(counting.reads, reads);
        QCOMPARE(m_service.requestCount(), 0);
    }

    // Absent is stored as null and reads back as absent; an item that is not such JSON reads as absent.
    void storeItems() {
        clearKeychain();
        OpenSubtitlesStore store;
        QVERIFY(!store.username());
        store.setUsername(std::nullopt);
        // An absent value is written as JSON null rather than removing the item.
        QCOMPARE(*platform::Keychain::readData(kService, QStringLiteral("username")).value(), QByteArray("null"));
        QVERIFY(!store.username());
        // writeData returns no error on success, hence the negation.
        QVERIFY(!platform::Keychain::writeData(kService, QStringLiteral("password"), "not json"));
        QVERIFY(!store.password());
        // "42" is valid JSON but not a string, so the token still reads as absent.
        QVERIFY(!platform::Keychain::writeData(kService, QStringLiteral("token"), "42"));
        QVERIFY(!store.token());
        QCOMPARE(rawValue(OpenSubtitlesKeychainKey::token), QStringLiteral("token"));
        QCOMPARE(openSubtitlesKeychainKeyFromRawValue(QStringLiteral("password")), OpenSubtitlesKeychainKey::password);
        // The raw names are matched case-sensitively, so "Password" gives no key.
        QVERIFY(!openSubtitlesKeychainKeyFromRawValue(QStringLiteral("Password")));
    }
};

QTEST_GUILESS_MAIN(TestOpenSubtitles)
#include "tst_opensubtitles.moc"
