/*
 * Checks how the JSON decoders for the subtitle-search answers and for GitLab release lists treat
 * well-formed and malformed bodies. Bodies are built from two complete fixtures, entryObject and
 * releaseObject. changed() alters one dotted member of a fixture, so each data row differs from a
 * body that decodes by exactly that member. The data-driven slots only assert whether decoding
 * succeeds. The value slots then read fields back to show that no silent conversion takes place.
 * The last slots pin down how JSONAny stores each JSON kind, and how JSONNull reads, compares and
 * hashes.
 */
#include "Tavio_tvOS/services/GitLabRelease.h"
#include "Tavio_tvOS/services/OSModels.h"
#include "Tavio_tvOS/services/ServiceGitLab.h"
#include "platform/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <functional>

using namespace tavio;

namespace {

// Turns an object into compact JSON bytes, the input form decodeJson takes, so each test body is
// one unformatted line.
QByteArray json(const QJsonObject &o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// One search entry with every field the record reads, in the record's own key spelling.
QJsonObject entryObject() {
    // Field kinds are picked so a single swap breaks them: machineTranslated is text, aiTranslated
    // a bool, uploadDate a number, votes and ratings integers. The answer rows replace one of
    // these with another JSON kind and expect the whole result to fail.
    return {
        {"id", "9001"},
        {"type", "subtitle"},
        {"attributes",
         QJsonObject{{"language", "cs"},
                     {"downloadCount", 120},
                     {"hearingImpaired", false},
                     {"fps", 25},
                     {"votes", 3},
                     {"ratings", 7},
                     {"aiTranslated", true},
                     {"machineTranslated", "no"},
                     {"uploadDate", 0},
                     {"legacySubtitleID", 9007199254740993LL},
                     {"subtitleID", "77"},
                     {"uploader", QJsonObject{{"id", 4}, {"name", "pepa"}}},
                     {"featureDetails", QJsonObject{{"featureID", 1}, {"imdbid", 111161}, {"title", "Vykoupení"}}},
                     {"relatedLinks", QJsonObject{{"label", "l"}, {"imgURL", "https://img/1.jpg"}}},
                     {"files", QJsonArray{QJsonObject{{"file_id", 55}, {"cd_number", 1}, {"file_name", "a.srt"}}}}}}};
}

// A release as GitLab's API documents it.
QJsonObject releaseObject() {
    // releases_data edits this object at one path per row, so every row starts from a release that
    // decodes and changes only the member it names.
    return {
        {"name", "Tavio 2.5"},
        {"tag_name", "v2.5"},
        {"description", "## Changes"},
        {"description_html", "<h2>Changes</h2>"},
        {"created_at", "2026-11-02T10:21:00.000Z"},
        {"released_at", "2026-11-02T10:21:00.000Z"},
        {"author", QJsonObject{{"id", 17},
                               {"name", "Jan"},
                               {"username", "jan"},
                               {"state", "active"},
                               {"avatar_url", "https://a/17.png"},
                               {"web_url", "https://g/jan"}}},
        {"commit", QJsonObject{{"id", "e8cb"},
                               {"short_id", "e8"},
                               {"created_at", "t"},
                               {"parent_ids", QJsonArray{"a1"}},
                               {"title", "Release"},
                               {"message", "Release\n"},
                               {"author_name", "Jan"},
                               {"author_email", "j@e.cz"},
                               {"authored_date", "t"},
                               {"committer_name", "Jan"},
                               {"committer_email", "j@e.cz"},
                               {"committed_date", "t"},
                               {"web_url", "https://g/c"}}},
        {"upcoming_release", false},
        {"commit_path", "/p/-/commit/e8cb"},
        {"tag_path", "/p/-/tags/v2.5"},
        {"assets", QJsonObject{{"count", 3},
                               {"sources", QJsonArray{QJsonObject{{"format", "zip"}, {"url", "https://g/a.zip"}}}},
                               {"links", QJsonArray{}}}},
        {"evidences", QJsonArray{QJsonObject{{"sha", "ab"}, {"filepath", "https://g/e.json"}, {"collected_at", "t"}}}},
        {"_links", QJsonObject{{"self", "https://g/r"}, {"edit_url", "https://g/r/edit"}}}};
}

// Applies `change` to the member at the dotted `path` of `o` ("author.id"); a null QJsonValue
// sets null, an undefined one removes the member.
QJsonObject changed(QJsonObject o, const QString &path, const QJsonValue &value) {
    // A path such as "author.avatar_url" becomes ["author", "avatar_url"]; each recursion level
    // strips the first key.
    const QStringList keys = path.split(u'.');
    // Base case: the last key is applied to the current object, with undefined removing the member
    // and any other value, null included, inserting it.
    if (keys.size() == 1) {
        if (value.isUndefined())
            o.remove(path);
        else
            o.insert(path, value);
        return o;
    }
    // The nested object is read with toObject, so a missing or non-object member starts out empty
    // and the path is created. For example, "_links.closed_issues_url" adds one key next to self
    // and edit_url, and the rebuilt inner object is then written back under the first key.
    o.insert(keys.first(), changed(o.value(keys.first()).toObject(), keys.mid(1).join(u'.'), value));
    return o;
}

} // namespace

// Decoding of the OpenSubtitles answers and of GitLab's releases.
class TestServiceRecords : public QObject {
    Q_OBJECT

private slots:
    // Which bodies decode and which fail as a whole; keys are exact, types strict.
    void openSubtitlesAnswers_data() {
        // record picks the decoder (find, login or download), body is the raw answer, and decodes
        // is whether the whole answer must decode.
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        const QJsonObject entry = entryObject();
        // Wraps one entry as the sole element of the "data" array, the shape the find result
        // expects.
        const auto search = [](const QJsonObject &e) { return json({{"data", QJsonArray{e}}}); };
        // Changes one member under attributes of the full entry, so a failing row can only be
        // blamed on that attribute.
        const auto attribute = [&](const QString &key, const QJsonValue &v) {
            return search(changed(entry, QStringLiteral("attributes.") + key, v));
        };
        // An empty data array decodes, but a missing or null data member fails, so data is
        // required and must be an array.
        QTest::newRow("empty list") << "find" << QByteArray("{\"data\": []}") << true;
        QTest::newRow("no data") << "find" << QByteArray("{}") << false;
        QTest::newRow("null data") << "find" << QByteArray("{\"data\": null}") << false;
        // An empty body is no JSON at all and fails, as does a top-level array where an object is
        // expected.
        QTest::newRow("empty body") << "find" << QByteArray() << false;
        QTest::newRow("array body") << "find" << QByteArray("[]") << false;
        QTest::newRow("full entry") << "find" << search(entry) << true;
        // Integer fields refuse fractions instead of truncating: 2.5 for votes fails rather than
        // becoming 2.
        QTest::newRow("votes 2.5") << "find" << attribute("votes", 2.5) << false;
        QTest::newRow("hearingImpaired 1") << "find" << attribute("hearingImpaired", 1) << false;
        QTest::newRow("ratings text") << "find" << attribute("ratings", "7") << false;
        // uploadDate is only read from a number; a date written as text is a type mismatch.
        QTest::newRow("uploadDate text") << "find" << attribute("uploadDate", "2021-03-14T10:11:12Z") << false;
        QTest::newRow("machineTranslated flag") << "find" << attribute("machineTranslated", false) << false;
        // Written as raw text because the literal is larger than a qint64 and cannot be built
        // through QJsonValue; the decoder must fail instead of wrapping or rounding it.
        QTest::newRow("legacySubtitleID beyond 64 bits")
            << "find" << QByteArray("{\"data\": [{\"attributes\": {\"legacySubtitleID\": 9223372036854775808}}]}")
            << false;
        // Only the second file has a text file_id, yet the whole find result fails, not just that
        // file.
        QTest::newRow("one bad file fails all")
            << "find" << attribute("files", QJsonArray{QJsonObject{{"file_id", 1}}, QJsonObject{{"file_id", "2"}}})
            << false;
        // Snake-case spellings are unknown keys and are skipped even though their values would
        // mismatch, which shows only the record's own camelCase keys are read.
        QTest::newRow("snake-case keys are ignored")
            << "find" << QByteArray("{\"data\": [{\"attributes\": {\"download_count\": \"many\", \"hd\": null}}]}")
            << true;
        // Every login field is optional, so an answer carrying only a message still decodes.
        QTest::newRow("login with a message only") << "login" << QByteArray("{\"message\": \"Unauthorized\"}") << true;
        QTest::newRow("login vip as text") << "login" << QByteArray("{\"user\": {\"vip\": \"true\"}}") << false;
        QTest::newRow("login status as text") << "login" << QByteArray("{\"status\": \"200\"}") << false;
        QTest::newRow("download") << "download" << QByteArray("{\"link\": \"https://d/1\", \"file_name\": \"a.srt\"}")
                                  << true;
        // A top-level JSON string where an object is expected fails the download record.
        QTest::newRow("download not an object") << "download" << QByteArray("\"link\"") << false;
    }
    void openSubtitlesAnswers() {
        QFETCH(QString, record);
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        bool ok = false;
        QString error;
        // A generic lambda, so one check serves all three result types; the error description is
        // taken only on failure and becomes the QVERIFY2 message.
        const auto check = [&](auto result) {
            ok = result.ok();
            if (!ok)
                error = result.error().description();
        };
        if (record == u"find")
            check(platform::decodeJson<OSFindResult>(body));
        else if (record == u"login")
            check(platform::decodeJson<OSLoginResult>(body));
        else
            check(platform::decodeJson<OSDownload>(body));
        QVERIFY2(ok == decodes, qPrintable(error));
    }

    void openSubtitlesValuesAreReadAsSent() {
        const auto found = platform::decodeJson<OSFindResult>(json({{"data", QJsonArray{entryObject()}}}));
        QVERIFY(found.ok());
        // The body has no totalPages or page member, so both stay empty optionals rather than
        // defaulting to zero.
        QVERIFY(!found.value().totalPages && !found.value().page);
        const Attributes &a = *found.value().data.at(0).attributes;
        QCOMPARE(*a.language, QStringLiteral("cs"));
        // The integers 7 and 25 are read into double fields, so integer JSON fills floating fields
        // without failing.
        QCOMPARE(*a.ratings, 7.0);
        QCOMPARE(*a.fps, 25.0);
        QCOMPARE(*a.legacySubtitleID, Q_INT64_C(9007199254740993)); // exact, not through a double
        // A numeric uploadDate of 0 decodes to the fixed reference instant compared here, so the
        // number is an offset from that epoch in UTC.
        QCOMPARE(*a.uploadDate, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
        QCOMPARE(*a.aiTranslated, true);
        QCOMPARE(*a.machineTranslated, QStringLiteral("no"));
        QCOMPARE(*a.featureDetails->imdbid, Q_INT64_C(111161));
        QCOMPARE(*a.relatedLinks->imgURL, QStringLiteral("https://img/1.jpg"));
        QCOMPARE(*a.files->at(0).id, Q_INT64_C(55));
        QCOMPARE(*a.files->at(0).fileName, QStringLiteral("a.srt"));
        QCOMPARE(*a.downloadCount, Q_INT64_C(120));

        // A refused login still decodes: status keeps 401, and user and token stay empty because
        // the body lacks them.
        const auto login = platform::decodeJson<OSLoginResult>("{\"message\": \"Unauthorized\", \"status\": 401}");
        QVERIFY(login.ok());
        QVERIFY(!login.value().user && !login.value().token);
        QCOMPARE(*login.value().status, Q_INT64_C(401));

        // "fname" and the client's own fields are never read from the answer.
        const auto download =
            platform::decodeJson<OSDownload>("{\"link\": \"file:///etc/passwd\", \"file_name\": \"a.srt\", \"fname\": "
                                             "\"x\", \"added\": true, \"langName\": \"y\"}");
        QVERIFY(download.ok());
        // fname is filled from the answer's file_name, "a.srt"; the body's own "fname" value "x"
        // is ignored.
        QCOMPARE(*download.value().fname, QStringLiteral("a.srt"));
        // added and langName keep their defaults despite being present in the answer.
        QCOMPARE(download.value().added, false);
        QVERIFY(!download.value().langName);
        QVERIFY(!download.value().downloadURL()); // only http and https links are fetched
    }

    // Each row applies changed() at path with value to a copy of the release, then decodes a list
    // holding the original and the changed copy.
    void releases_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("decodes");
        // Following changed(): an undefined value removes the member, a null one sets it to JSON
        // null.
        const QJsonValue remove(QJsonValue::Undefined);
        const QJsonValue null(QJsonValue::Null);
        QTest::newRow("as documented") << "name" << QJsonValue("Tavio 2.5") << true;
        // These four members are optional: each row is generated twice, once with the member
        // removed and once set to null, and both must decode.
        for (const char *optional : {"author", "commit", "assets", "_links"}) {
            QTest::addRow("%s missing", optional) << optional << remove << true;
            QTest::addRow("%s null", optional) << optional << null << true;
        }
        // evidences is required, yet an empty array satisfies it.
        QTest::newRow("no evidences") << "evidences" << remove << false;
        QTest::newRow("empty evidences") << "evidences" << QJsonValue(QJsonArray{}) << true;
        // description must be a string: null fails, but an empty string decodes.
        QTest::newRow("null description") << "description" << null << false;
        QTest::newRow("empty description") << "description" << QJsonValue("") << true;
        // description_html may be absent but, when present, must be text.
        QTest::newRow("no description_html") << "description_html" << remove << true;
        QTest::newRow("description_html a number") << "description_html" << QJsonValue(5) << false;
        // upcoming_release is required.
        QTest::newRow("no upcoming_release") << "upcoming_release" << remove << false;
        QTest::newRow("author id as text") << "author.id" << QJsonValue("17") << false;
        // author itself is optional, yet an author that is present must carry a non-null
        // avatar_url.
        QTest::newRow("author without avatar") << "author.avatar_url" << remove << false;
        QTest::newRow("author with null avatar") << "author.avatar_url" << null << false;
        QTest::newRow("commit parent id a number") << "commit.parent_ids" << QJsonValue(QJsonArray{1}) << false;
        // Unknown keys inside _links are tolerated; only edit_url going missing fails.
        QTest::newRow("links with more keys") << "_links.closed_issues_url" << QJsonValue("https://g/i") << true;
        QTest::newRow("links without edit_url") << "_links.edit_url" << remove << false;
        // assets.count is not checked against the length of sources, so 40 with one source still
        // decodes.
        QTest::newRow("asset count disagrees") << "assets.count" << QJsonValue(40) << true;
        QTest::newRow("asset source without url")
            << "assets.sources" << QJsonValue(QJsonArray{QJsonObject{{"format", "zip"}}}) << false;
    }
    void releases() {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(bool, decodes);
        // Only the second list entry is altered; the first is the untouched fixture.
        const QJsonObject release = changed(releaseObject(), path, value);
        // The list decodes as a whole, so one bad entry fails it, and any failure here can only
        // come from the changed copy.
        const auto decoded = platform::decodeJson<QList<GitLabRelease>>(
            QJsonDocument(QJsonArray{releaseObject(), release}).toJson(QJsonDocument::Compact));
        QVERIFY2(decoded.ok() == decodes, decoded.ok() ? "decoded" : qPrintable(decoded.error().description()));
    }

    void releaseValuesAndLatest() {
        QJsonObject second = releaseObject();
        second.insert("name", "Tavio 2.4");
        // The first entry has a null author and the second is named differently, so the checks
        // below show which entry latestRelease returned.
        const QByteArray list = QJsonDocument(QJsonArray{changed(releaseObject(), "author", QJsonValue::Null), second})
                                    .toJson(QJsonDocument::Compact);
        const GitLabRelease latest = ServiceGitLab::latestRelease(list);
        // latest.author is null and the name matches the first entry, so the first list element is
        // returned, not the second.
        QCOMPARE(latest.name, QStringLiteral("Tavio 2.5"));
        // welcomeDescription carries the markdown from description, while descriptionHTML carries
        // the HTML form.
        QCOMPARE(latest.welcomeDescription, QStringLiteral("## Changes"));
        QCOMPARE(*latest.descriptionHTML, QStringLiteral("<h2>Changes</h2>"));
        QVERIFY(!latest.author);
        QCOMPARE(latest.commit->parentIDS, QStringList{QStringLiteral("a1")});
        QCOMPARE(latest.assets->count, Q_INT64_C(3));
        QCOMPARE(latest.links->linksSelf, QStringLiteral("https://g/r"));
        QCOMPARE(latest.evidences.at(0).collectedAt, QStringLiteral("t"));

        try {
            // An empty list decodes but has no release, so latestRelease throws a GitLabError
            // whose description carries error 0.
            ServiceGitLab::latestRelease("[]");
            QFAIL("an empty list has no latest release");
        } catch (const platform::Error &error) {
            QVERIFY(error.is<ServiceGitLab::GitLabError>());
            QVERIFY(error.description().contains(QStringLiteral("GitLabError error 0")));
        }
        try {
            // An object body fails at decoding, so the thrown error is a JsonError rather than a
            // GitLabError.
            ServiceGitLab::latestRelease("{\"message\": \"401 Unauthorized\"}");
            QFAIL("an object is no release list");
        } catch (const platform::Error &error) {
            QVERIFY(error.is<platform::JsonError>());
        }
    }

    // Asset links are free-form: every JSON kind is kept as what it is.
    void assetLinksKeepEveryKind() {
        // links holds a free-form object followed by a bare number, 3, so both element kinds are
        // exercised.
        const QByteArray body =
            "{\"count\": 1, \"sources\": [], \"links\": ["
            "{\"n\": 7, \"f\": 2.5, \"w\": 7.0, \"big\": 1e300, \"t\": \"x\", \"b\": true, \"z\": null,"
            " \"l\": [1, \"a\", [false]]}, 3]}";
        const auto assets = platform::decodeJson<Assets>(body);
        QVERIFY(assets.ok());
        const JSONAny::Map &map = *assets.value().links.at(0).map();
        // 7 and 7.0 are both stored as qint64, while 2.5 stays a double and 1e300, far beyond any
        // integer range, is held as a double.
        QCOMPARE(*map.at("n").get<qint64>(), Q_INT64_C(7));
        QCOMPARE(*map.at("f").get<double>(), 2.5);
        QCOMPARE(*map.at("w").get<qint64>(), Q_INT64_C(7));
        QVERIFY(map.at("big").holds<double>());
        QCOMPARE(*map.at("t").get<QString>(), QStringLiteral("x"));
        QCOMPARE(*map.at("b").get<bool>(), true);
        // JSON null is kept as a JSONNull value, not dropped or turned into an empty optional.
        QVERIFY(map.at("z").holds<JSONNull>());
        // The nested list keeps its three elements and their mixed kinds, including the list
        // inside it.
        const JSONAny::List &list = *map.at("l").list();
        QCOMPARE(list.size(), size_t(3));
        QVERIFY(list.at(0).holds<qint64>());
        QVERIFY(list.at(1).holds<QString>());
        QCOMPARE(*list.at(2).list()->at(0).get<bool>(), false);
        // The bare 3 in links is stored as a qint64 at top level.
        QCOMPARE(*assets.value().links.at(1).get<qint64>(), Q_INT64_C(3));
        QVERIFY(JSONNull{} == JSONNull{});
    }

    // A JSONNull reads a null and nothing else; any other value is a type mismatch at its own path.
    void jsonNullReadsOnlyNull_data() {
        QTest::addColumn<QByteArray>("body");
        // failsAt is the JSON path the error must report, in the "[index]" form.
        QTest::addColumn<QString>("failsAt"); // empty: decodes
        QTest::newRow("null") << QByteArray("[null]") << QString();
        // The path counts every element, so the 0 after one null is reported at "[1]".
        QTest::newRow("zero") << QByteArray("[null, 0]") << QStringLiteral("[1]");
        QTest::newRow("the text null") << QByteArray("[\"null\"]") << QStringLiteral("[0]");
        QTest::newRow("false") << QByteArray("[false]") << QStringLiteral("[0]");
        // Two nulls decode and the empty list fails at "[2]"; an empty container is not null.
        QTest::newRow("an empty list") << QByteArray("[null, null, []]") << QStringLiteral("[2]");
        QTest::newRow("an empty object") << QByteArray("[{}]") << QStringLiteral("[0]");
    }
    void jsonNullReadsOnlyNull() {
        QFETCH(QByteArray, body);
        QFETCH(QString, failsAt);
        const auto nulls = platform::decodeJson<QList<JSONNull>>(body);
        if (failsAt.isEmpty()) {
            QVERIFY(nulls.ok());
            // The only decoding row, "[null]", gives a one-element list.
            QCOMPARE(nulls.value().size(), 1);
            return;
        }
        QVERIFY(!nulls.ok());
        // as<JsonError>() yields null when the error is of another type, which the next check
        // catches.
        const auto *error = nulls.error().as<platform::JsonError>();
        QVERIFY(error);
        QCOMPARE(int(error->kind), int(platform::JsonError::Kind::TypeMismatch));
        QCOMPARE(error->message, QStringLiteral("Wrong type for JSONNull"));
        QCOMPARE(error->path, failsAt);
    }

    // Nulls are all equal, so they hash alike: as the single integer 0, whatever the seed.
    void jsonNullHashesAsTheIntegerZero_data() {
        // Seeds run from zero through a fixed wide constant to the process's own global seed.
        QTest::addColumn<size_t>("seed");
        QTest::newRow("no seed") << size_t(0);
        QTest::newRow("seed 1") << size_t(1);
        QTest::newRow("a wide seed") << size_t(0x9e3779b97f4a7c15ULL);
        QTest::newRow("the process's seed") << size_t(QHashSeed::globalSeed());
    }
    void jsonNullHashesAsTheIntegerZero() {
        QFETCH(size_t, seed);
        const auto decoded = platform::decodeJson<QList<JSONNull>>("[null, null]");
        QVERIFY(decoded.ok());
        for (const JSONNull &null : decoded.value())
            QCOMPARE(qHash(null, seed), qHashMulti(seed, 0));
        QCOMPARE(qHash(JSONNull{}, seed), qHashMulti(seed, 0));
        // Two decoded nulls plus a default-built one collapse into a single set member because
        // they are equal and hash alike.
        QSet<JSONNull> nulls(decoded.value().cbegin(), decoded.value().cend());
        nulls.insert(JSONNull{});
        QCOMPARE(nulls.size(), 1);
        QVERIFY(nulls.contains(JSONNull{}));
    }
};

QTEST_GUILESS_MAIN(TestServiceRecords)
#include "tst_servicerecords.moc"
