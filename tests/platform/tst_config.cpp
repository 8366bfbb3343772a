// Installation settings: the config file, test overrides, URL checks, and secrets kept out of logs.
#include "platform/Config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTest>

using platform::Config;

namespace {

// Collects the text of every message that arrives while captureMessage is the installed handler.
// secretsNeverReachTheLog clears it before installing the handler and reads it only after the
// previous handler is back.
QStringList s_log;

// Ignores the message type and context and keeps only the text, so with debug output switched on
// every level of message ends up in s_log.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message) {
    s_log << message;
}

// Truncates before writing, so afterwards the file holds exactly `contents`. Returns true only if
// the file opened and every byte was written; a short write counts as a failure.
bool writeFile(const QString &path, const QByteArray &contents) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

} // namespace

class TestConfig : public QObject {
    Q_OBJECT

private slots:
    // Config::path() must equal TAVIO_CONFIG, so the test runner has to set that variable. The
    // folder is created and the shared settings file is written once, before any test function
    // runs. serviceBases and secretsAreTakenLiterally read the rows written here: an ftp URL, a
    // value that is no URL, a value with a note behind it, a quoted secret and an unquoted secret
    // with a note.
    void initTestCase() {
        QVERIFY(!Config::path().isEmpty());
        QCOMPARE(Config::path(), qEnvironmentVariable("TAVIO_CONFIG"));
        QVERIFY(QDir().mkpath(QFileInfo(Config::path()).path()));
        QVERIFY(writeFile(Config::path(), "; installation settings\n"
                                          "[services]\n"
                                          "catalogue = https://catalogue.example\n"
                                          "webshare=http://127.0.0.1:8080\n"
                                          "gitlab=ftp://gitlab.example\n"
                                          "csfd=not a url\n"
                                          "opensubtitles=https://subtitles.example ; the subtitles\n"
                                          "[secrets]\n"
                                          "# quoted values keep inner characters\n"
                                          "fanartApiKey=\"k3y,with=odd\\chars\"\n"
                                          "tmdbApiKey=plain-tmdb-key\n"
                                          "trailerApiKey=k3y ; a note is part of the value\n"));
    }
    // Runs after every test function, so overrides made with setForTesting never carry over into
    // the next one.
    void cleanup() { Config::resetForTesting(); }

    void serviceBases_data() {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QUrl>("expected");
        QTest::newRow("https") << "catalogue" << QUrl(QStringLiteral("https://catalogue.example"));
        QTest::newRow("local fake") << "webshare" << QUrl(QStringLiteral("http://127.0.0.1:8080"));
        // An ftp URL and a text with no host both give an empty QUrl rather than an error.
        QTest::newRow("other scheme") << "gitlab" << QUrl();
        QTest::newRow("no host") << "csfd" << QUrl();
        // A ";" after a value is part of it, so a host with a note behind it is no URL.
        QTest::newRow("note after the value") << "opensubtitles" << QUrl();
        // There is no fanart key under [services]; the fanartApiKey under [secrets] does not count
        // here.
        QTest::newRow("unset") << "fanart" << QUrl();
    }
    void serviceBases() {
        QFETCH(QString, service);
        QFETCH(QUrl, expected);
        // serviceBase takes the bare service name and looks it up under [services].
        QCOMPARE(Config::serviceBase(service), expected);
    }

    // A quoted value loses its quotes but keeps its commas, '=' and backslash. An unquoted value
    // keeps its " ; note" tail. A key that is absent gives a null QString. value() takes a
    // "section/key" path.
    void secretsAreTakenLiterally() {
        QCOMPARE(Config::secret(QStringLiteral("fanartApiKey")), QStringLiteral("k3y,with=odd\\chars"));
        QCOMPARE(Config::secret(QStringLiteral("tmdbApiKey")), QStringLiteral("plain-tmdb-key"));
        QCOMPARE(Config::secret(QStringLiteral("trailerApiKey")), QStringLiteral("k3y ; a note is part of the value"));
        QCOMPARE(Config::secret(QStringLiteral("gitlabToken")), QString());
        QCOMPARE(Config::value(QStringLiteral("services/catalogue")), QStringLiteral("https://catalogue.example"));
    }

    // setForTesting takes a "section/key" path and is consulted before the file, for service bases
    // and secrets alike. resetForTesting drops the override, so the value from the file comes
    // back.
    void overrideWinsOverTheFile() {
        Config::setForTesting(QStringLiteral("services/catalogue"), QStringLiteral("http://127.0.0.1:4321"));
        Config::setForTesting(QStringLiteral("secrets/tmdbApiKey"), QStringLiteral("override-key"));
        QCOMPARE(Config::serviceBase(QStringLiteral("catalogue")), QUrl(QStringLiteral("http://127.0.0.1:4321")));
        QCOMPARE(Config::secret(QStringLiteral("tmdbApiKey")), QStringLiteral("override-key"));
        Config::resetForTesting();
        QCOMPARE(Config::secret(QStringLiteral("tmdbApiKey")), QStringLiteral("plain-tmdb-key"));
    }

    // The file is rewritten without calling resetForTesting, yet the very next secret() call sees
    // "rotated". The saved contents are written back so that later test functions read the
    // original settings.
    void fileEditsApplyAtOnce() {
        const QString path = Config::path();
        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray saved = original.readAll();
        original.close();
        QVERIFY(writeFile(path, "[secrets]\ntmdbApiKey=rotated\n"));
        QCOMPARE(Config::secret(QStringLiteral("tmdbApiKey")), QStringLiteral("rotated"));
        QVERIFY(writeFile(path, saved));
    }

    void defaultFileIsInTheConfigFolder() {
        // TAVIO_CONFIG is put back before the comparison, so a failing QCOMPARE still leaves it
        // set for the test functions that follow.
        const QByteArray saved = qgetenv("TAVIO_CONFIG");
        qunsetenv("TAVIO_CONFIG");
        // On Linux with the default XDG folders this is ~/.config/Tavio/tavio.ini.
        const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                 QStringLiteral("/Tavio/tavio.ini");
        const QString actual = Config::path();
        qputenv("TAVIO_CONFIG", saved);
        QCOMPARE(actual, expected);
    }

    void secretsNeverReachTheLog() {
        // Debug output is switched on for every category, so any debug line Config writes while
        // resolving a secret is captured.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        s_log.clear();
        // The previous handler is restored before the checks below, so s_log holds only what these
        // Config calls produced.
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        Config::setForTesting(QStringLiteral("secrets/traktClientSecret"), QStringLiteral("override-secret-91"));
        Config::secret(QStringLiteral("traktClientSecret"));
        Config::secret(QStringLiteral("fanartApiKey"));
        Config::secret(QStringLiteral("tmdbApiKey"));
        Config::secret(QStringLiteral("openSubtitlesApiKey")); // unset: reported by name
        Config::serviceBase(QStringLiteral("gitlab"));
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());

        // A non-empty log shows the capture worked. The unset key must appear by name, while none
        // of the three values (an override, a quoted file value and a plain file value) may
        // appear.
        QVERIFY(!s_log.isEmpty());
        const QString all = s_log.join(u'\n');
        QVERIFY(all.contains(QStringLiteral("openSubtitlesApiKey")));
        // "k3y,with" is the start of the quoted fanartApiKey value.
        for (const char *secret : {"override-secret-91", "k3y,with", "plain-tmdb-key"})
            QVERIFY2(!all.contains(QLatin1String(secret)), secret);
    }
};

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
