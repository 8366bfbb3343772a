/*
 * Tests mapXml and the WS model types on literal XML, with no network involved. The tests cover
 * which texts are accepted as one document, how a root's direct children fill the optional string
 * fields, where element nesting is cut off, that WSUserModel leaves vip unset, and which link
 * strings createLink turns into a URL. Each data-driven test builds its rows in the matching _data
 * function and maps every row's text afresh, so no state carries over between rows.
 */
#include "WSKit/WSModels.h"

#include <QFile>
#include <QTest>

using namespace WSKit;

// Reading Webshare answers: the root's child elements by name, nothing else.
class TestWSModels : public QObject {
    Q_OBJECT

private slots:
    void readsChildElementsByName_data() {
        QTest::addColumn<QString>("xml");
        // Optional columns keep an absent element (nullopt) apart from an element that is present
        // but empty ("").
        QTest::addColumn<std::optional<QString>>("nodeName");
        QTest::addColumn<std::optional<QString>>("salt");
        QTest::addColumn<std::optional<QString>>("status");

        const std::optional<QString> none;
        // An XML declaration before the root is accepted.
        QTest::newRow("ok") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<response><status>OK</status><salt>Ab3.xY/9</salt></response>"
                            << std::optional<QString>("response") << std::optional<QString>("Ab3.xY/9")
                            << std::optional<QString>("OK");
        QTest::newRow("fatal, no salt")
            << "<response><status>FATAL</status><code>S</code><message>No user</message></response>"
            << std::optional<QString>("response") << none << std::optional<QString>("FATAL");
        // The root's name is not checked, and unknown children are skipped; status is nullopt
        // because no status element is present.
        QTest::newRow("any root name, other elements ignored")
            << "<answer><x>1</x><salt>s</salt></answer>" << std::optional<QString>("answer")
            << std::optional<QString>("s") << none;
        // A self-closing or empty element yields "", never nullopt.
        QTest::newRow("empty element is empty text") << "<r><salt/><status></status></r>" << std::optional<QString>("r")
                                                     << std::optional<QString>("") << std::optional<QString>("");
        // Text is not trimmed: the leading space and trailing newline remain.
        QTest::newRow("text kept as received") << "<r><status> OK\n</status></r>" << std::optional<QString>("r") << none
                                               << std::optional<QString>(" OK\n");
        // Entity references are decoded, and CDATA content is joined to the surrounding text into
        // a single value.
        QTest::newRow("entities and CDATA") << "<r><salt>a&amp;b&lt;<![CDATA[&x]]></salt></r>"
                                            << std::optional<QString>("r") << std::optional<QString>("a&b<&x") << none;
        // When a name repeats, the first occurrence wins.
        QTest::newRow("first of repeated elements")
            << "<r><salt>one</salt><salt>two</salt></r>" << std::optional<QString>("r") << std::optional<QString>("one")
            << none;
        // Only direct children of the root are matched by name; a salt element one level deeper
        // leaves salt unset.
        QTest::newRow("grandchildren are not children")
            << "<r><inner><salt>deep</salt></inner></r>" << std::optional<QString>("r") << none << none;
        // Non-ASCII text passes through unchanged.
        QTest::newRow("czech text") << "<r><salt>žluťoučký</salt></r>" << std::optional<QString>("r")
                                    << std::optional<QString>("žluťoučký") << none;
    }
    void readsChildElementsByName() {
        QFETCH(QString, xml);
        QFETCH(std::optional<QString>, nodeName);
        QFETCH(std::optional<QString>, salt);
        QFETCH(std::optional<QString>, status);

        // mapXml yields nullopt only when the whole text is refused; otherwise every field is
        // filled or left unset independently.
        const std::optional<WSSaltModel> model = mapXml<WSSaltModel>(xml);
        QVERIFY(model);
        QCOMPARE(model->nodeName, nodeName);
        QCOMPARE(model->salt, salt);
        QCOMPARE(model->status, status);
    }

    // Every row here must map to nullopt, from malformed or non-XML text to any document carrying
    // a DOCTYPE.
    void refusesWhatIsNotOneXmlDocument_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("html error page") << "<html><body><h1>502 Bad Gateway</h1></body>";
        QTest::newRow("plain text") << "Internal Server Error";
        QTest::newRow("json") << "{\"status\":\"OK\"}";
        QTest::newRow("two roots") << "<r><status>OK</status></r><r/>";
        QTest::newRow("truncated") << "<r><status>OK</status>";
        QTest::newRow("undeclared entity") << "<r><status>&bogus;</status></r>";
        // Refused even though it is well-formed, because a DOCTYPE is present.
        QTest::newRow("internal entity") << "<!DOCTYPE r [<!ENTITY a \"OK\">]><r><status>&a;</status></r>";
        QTest::newRow("external entity")
            << "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r><status>&x;</status></r>";
        QTest::newRow("entity expansion")
            << "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
               "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><r><status>&c;</status></r>";
        // A DOCTYPE that declares nothing is still refused, which shows the refusal rests on the
        // DOCTYPE itself rather than on entity use.
        QTest::newRow("bare doctype") << "<!DOCTYPE r><r><status>OK</status></r>";
    }
    void refusesWhatIsNotOneXmlDocument() {
        QFETCH(QString, text);
        QCOMPARE(mapXml<WSSaltModel>(text).has_value(), false);
    }

    // Nesting is read without recursion and bounded at 64 elements: the fixture, a salt answer that
    // breaks off after 60,000 nested elements, once overflowed the stack.
    void nestingIsBounded_data() {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<std::optional<QString>>("salt");
        // Wraps x in levels a elements inside salt inside r, giving a depth of levels + 2
        // elements: 62 gives 64 and 63 gives 65.
        const auto nested = [](int levels) {
            return QStringLiteral("<r><salt>") + QStringLiteral("<a>").repeated(levels) + QStringLiteral("x") +
                   QStringLiteral("</a>").repeated(levels) + QStringLiteral("</salt></r>");
        };
        QFile fixture(QFINDTESTDATA("data/salt-nested-60000.xml"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        // At exactly 64 levels the document maps, and the salt text x is gathered from inside the
        // nested elements, so a child's value includes its descendants' text.
        QTest::newRow("64 deep") << nested(62) << std::optional<QString>("x");
        // One level past the bound refuses the whole document instead of returning a truncated
        // value.
        QTest::newRow("65 deep") << nested(63) << std::optional<QString>();
        QTest::newRow("60,000 deep, broken off") << QString::fromUtf8(fixture.readAll()) << std::optional<QString>();
    }
    void nestingIsBounded() {
        QFETCH(QString, xml);
        QFETCH(std::optional<QString>, salt);
        const std::optional<WSSaltModel> model = mapXml<WSSaltModel>(xml);
        // Whether a model was produced must match whether a salt is expected; the salt itself is
        // compared only when the text was accepted.
        QCOMPARE(model.has_value(), salt.has_value());
        if (model)
            QCOMPARE(model->salt, salt);
    }

    // Every user field is stored as the raw element text with no conversion to numbers or dates,
    // while vip stays nullopt even though a vip element is present.
    void userModelReadsEveryElementButVip() {
        const QString xml = QStringLiteral(
            "<response><status>OK</status><id>42</id><ident>u1</ident><username>jana</username>"
            "<email>jana@example.cz</email><points>7</points><files>3</files><bytes>1024</bytes>"
            "<score_files>1</score_files><score_bytes>2</score_bytes><private_files>4</private_files>"
            "<private_bytes>5</private_bytes><private_space>6</private_space><tester>0</tester><vip>1</vip>"
            "<vip_days>30</vip_days><vip_hours>720</vip_hours><vip_minutes>43200</vip_minutes>"
            "<vip_until>2031-01-02 03:04:05</vip_until><terms_version>3</terms_version>"
            "<email_verified>1</email_verified></response>");
        const std::optional<WSUserModel> user = mapXml<WSUserModel>(xml);
        QVERIFY(user);
        QCOMPARE(user->vip, std::nullopt);
        QCOMPARE(user->status, QStringLiteral("OK"));
        QCOMPARE(user->id, QStringLiteral("42"));
        QCOMPARE(user->ident, QStringLiteral("u1"));
        QCOMPARE(user->username, QStringLiteral("jana"));
        QCOMPARE(user->email, QStringLiteral("jana@example.cz"));
        QCOMPARE(user->points, QStringLiteral("7"));
        QCOMPARE(user->files, QStringLiteral("3"));
        QCOMPARE(user->bytes, QStringLiteral("1024"));
        QCOMPARE(user->score_files, QStringLiteral("1"));
        QCOMPARE(user->score_bytes, QStringLiteral("2"));
        QCOMPARE(user->private_files, QStringLiteral("4"));
        QCOMPARE(user->private_bytes, QStringLiteral("5"));
        QCOMPARE(user->private_space, QStringLiteral("6"));
        QCOMPARE(user->tester, QStringLiteral("0"));
        QCOMPARE(user->vip_days, QStringLiteral("30"));
        QCOMPARE(user->vip_hours, QStringLiteral("720"));
        QCOMPARE(user->vip_minutes, QStringLiteral("43200"));
        QCOMPARE(user->vip_until, QStringLiteral("2031-01-02 03:04:05"));
        QCOMPARE(user->terms_version, QStringLiteral("3"));
        QCOMPARE(user->email_verified, QStringLiteral("1"));
    }

    // createLink accepts only http or https URLs that have a host and parse as valid; anything
    // else yields nullopt.
    void createLinkAcceptsOnlyWebLinks_data() {
        QTest::addColumn<std::optional<QString>>("link");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("absent") << std::optional<QString>() << false;
        QTest::newRow("empty") << std::optional<QString>("") << false;
        QTest::newRow("https") << std::optional<QString>("https://vip.4.dl.example.cz/abc/Film%20CZ.mkv?x=1") << true;
        QTest::newRow("http with port") << std::optional<QString>("http://127.0.0.1:8080/media/clip.mp4") << true;
        // The scheme is matched without regard to case.
        QTest::newRow("upper-case scheme") << std::optional<QString>("HTTPS://host/f.mkv") << true;
        QTest::newRow("local file") << std::optional<QString>("file:///etc/passwd") << false;
        QTest::newRow("plain path") << std::optional<QString>("/home/user/clip.mkv") << false;
        QTest::newRow("rtsp") << std::optional<QString>("rtsp://host/stream") << false;
        QTest::newRow("javascript") << std::optional<QString>("javascript:alert(1)") << false;
        // A web scheme with an empty host is refused.
        QTest::newRow("no host") << std::optional<QString>("http:///path") << false;
        // A space inside the host makes the URL invalid.
        QTest::newRow("not a url") << std::optional<QString>("http://exa mple.com/") << false;
    }
    void createLinkAcceptsOnlyWebLinks() {
        QFETCH(std::optional<QString>, link);
        QFETCH(bool, accepted);
        WSStreamModel model;
        model.link = link;
        const std::optional<QUrl> url = model.createLink();
        QCOMPARE(url.has_value(), accepted);
        // Compared in fully encoded form and in lower case, so escapes such as %20 and the query
        // survive unchanged and only case differences, like the upper-case scheme, are ignored.
        if (accepted)
            QCOMPARE(url->toString(QUrl::FullyEncoded).toLower(), link->toLower());
    }
};

QTEST_GUILESS_MAIN(TestWSModels)
#include "tst_wsmodels.moc"
