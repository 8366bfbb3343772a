#include "Tavio_tvOS/services/CSFDService.h"
#include "Tavio_tvOS/services/HtmlDocument.h"
#include "platform/Config.h"
#include "platform/HttpError.h"
#include "platform/testing/Recorder.h"
#include "tests/fakes/FakeCSFD.h"

#include <QStringEncoder>
#include <QTest>

#include <gumbo.h>

using namespace tavio;
using fakes::FakeCSFD;
using platform::testing::Recorder;

namespace {

QStringList hrefs(const QByteArray &html, const QString &selector) {
    const auto document = HtmlDocument::parse(html);
    const auto parsed = CssSelector::parse(selector);
    if (!parsed)
        return {QStringLiteral("refused")};
    QStringList out;
    for (const auto *element : parsed.value().select(*document))
        out.append(CssSelector::attribute(element, "href"));
    return out;
}

// The text of the page's first <h1>.
QString heading(const HtmlDocument &document) {
    const auto found = CssSelector::parse(QStringLiteral("h1")).value().select(document);
    if (found.isEmpty())
        return {};
    QString text;
    const GumboVector &children = found.first()->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto *child = static_cast<const GumboNode *>(children.data[i]);
        if (child->type == GUMBO_NODE_TEXT)
            text += QString::fromUtf8(child->v.text.text);
    }
    return text;
}

} // namespace

// The ČSFD related-titles lookup: the selector matcher over gumbo, the cleaning of links, page
// encodings, and the service against a fake ČSFD over real HTTP.
class TestCSFD : public QObject {
    Q_OBJECT

    fakes::FakeService m_service;

private slots:
    void initTestCase() {
        QVERIFY(m_service.listen());
        FakeCSFD csfd(m_service);
        platform::Config::setForTesting(QStringLiteral("services/csfd"), m_service.baseUrl().toString());
    }

    void init() {
        m_service.clearRequests();
        m_service.dropRequests(0);
    }

    void selectorMatches_data() {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("descendants in order, two blocks")
            << QByteArray("<div class=related><ul><li><span><a href=/r1>1</a></span></li></ul><a href=/r2>2</a></div>"
                          "<a href=/x>x</a><section class='box related'><a href=/r3>3</a></section>")
            << ".related a" << QStringList{"/r1", "/r2", "/r3"};
        QTest::newRow("class tokens, not substrings")
            << QByteArray("<div class=unrelated><a href=/u>u</a></div><div class=related-items><a href=/i>i</a></div>"
                          "<a class=related href=/self>s</a>")
            << ".related a" << QStringList{};
        QTest::newRow("repaired markup")
            << QByteArray("<div class=related><p><a href=/b1>1<p><a href=/b2>2</div><a href=/after>3") << ".related a"
            << QStringList{"/b1", "/b2"};
        QTest::newRow("entities decoded, missing href empty")
            << QByteArray("<div class=similar><a href='/film/1-a&amp;b/'>1</a><a>2</a></div>") << ".similar a"
            << QStringList{"/film/1-a&b/", ""};
        QTest::newRow("type, id and classes together")
            << QByteArray("<div id=box class='a b'><p><a href=/1>1</a></p></div><div class=a><a href=/2>2</a></div>")
            << "div#box.a.b p a" << QStringList{"/1"};
        QTest::newRow("alternatives in document order")
            << QByteArray("<div class=similar><a href=/s>s</a></div><div class=related><a href=/r>r</a></div>")
            << ".related a, .similar a" << QStringList{"/s", "/r"};
        QTest::newRow("child combinator refused") << QByteArray("<a>") << ".related > a" << QStringList{"refused"};
        QTest::newRow("attribute selector refused") << QByteArray("<a>") << "a[href]" << QStringList{"refused"};
        QTest::newRow("empty selector refused") << QByteArray("<a>") << " " << QStringList{"refused"};
    }
    void selectorMatches() {
        QFETCH(QByteArray, html);
        QFETCH(QString, selector);
        QFETCH(QStringList, found);
        QCOMPARE(hrefs(html, selector), found);
    }

    void linkCleaning_data() {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("id");
        QTest::newRow("film link") << "/film/2294-vesnicko-ma-strediskova/"
                                   << "2294";
        QTest::newRow("episode link") << "/film/71924-arabela/prehled/"
                                      << "71924";
        QTest::newRow("only hyphens") << "/film/---"
                                      << "";
        QTest::newRow("hyphens and a slash: the slash is all that is left") << "/film/---/"
                                                                            << "/";
        QTest::newRow("only the path") << "/film/"
                                       << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("leading hyphens") << "/film/--8365-pelisky/"
                                         << "8365";
        QTest::newRow("absolute link keeps its host") << "https://www.csfd.example/film/10135-obecna-skola/"
                                                      << "https://www.csfd.example10135";
        QTest::newRow("no hyphen") << "/film/6648/"
                                   << "6648/";
    }
    void linkCleaning() {
        QFETCH(QString, href);
        QFETCH(QString, id);
        QCOMPARE(CSFDService::filmId(href).value_or(QString()), id);
    }

    void pageEncodings_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("contentType");
        const QString title = QStringLiteral("Obecná škola – Žluťoučký kůň");
        const auto page = [&title](const QString &head) {
            return QStringLiteral("<html><head>%1</head><body><h1>%2</h1></body></html>").arg(head, title);
        };
        QStringEncoder cp1250("windows-1250");
        QTest::newRow("utf-8, nothing declared") << page({}).toUtf8() << QByteArray("text/html");
        QTest::newRow("utf-8 with a byte-order mark") << "\xEF\xBB\xBF" + page({}).toUtf8() << QByteArray();
        QTest::newRow("windows-1250 in a meta charset")
            << QByteArray(cp1250.encode(page(QStringLiteral("<meta charset=\"windows-1250\">")))) << QByteArray();
        QTest::newRow("windows-1250 in a meta content type")
            << QByteArray(cp1250.encode(
                   page(QStringLiteral("<META HTTP-EQUIV='content-type' CONTENT='text/html; charset=Windows-1250'>"))))
            << QByteArray("text/html");
        QTest::newRow("windows-1250 in the header")
            << QByteArray(cp1250.encode(page({}))) << QByteArray("text/html; charset=\"windows-1250\"");
        QTest::newRow("header wins over meta")
            << QByteArray(cp1250.encode(page(QStringLiteral("<meta charset=utf-8>"))))
            << QByteArray("text/html;charset=cp1250");
    }
    void pageEncodings() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, contentType);
        const auto document = HtmlDocument::parse(bytes, contentType);
        QCOMPARE(heading(*document), QStringLiteral("Obecná škola – Žluťoučký kůň"));
    }

    void relatedTitles_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("isTvShow");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("movie: related block") << FakeCSFD::kMovie << false << FakeCSFD::relatedIds(FakeCSFD::kMovie);
        QTest::newRow("show: similar block") << FakeCSFD::kShow << true << FakeCSFD::similarIds(FakeCSFD::kShow);
        QTest::newRow("movie page as a show") << FakeCSFD::kMovie << true << FakeCSFD::similarIds(FakeCSFD::kMovie);
        QTest::newRow("windows-1250, meta")
            << FakeCSFD::kCp1250Meta << false << FakeCSFD::relatedIds(FakeCSFD::kCp1250Meta);
        QTest::newRow("windows-1250, header")
            << FakeCSFD::kCp1250Header << false << FakeCSFD::relatedIds(FakeCSFD::kCp1250Header);
        QTest::newRow("broken markup") << FakeCSFD::kBroken << false << FakeCSFD::relatedIds(FakeCSFD::kBroken);
        QTest::newRow("no related block") << FakeCSFD::kNoRelated << false << QStringList();
        QTest::newRow("unknown film: the error page has no block") << "1-neni" << false << QStringList();
    }
    void relatedTitles() {
        QFETCH(QString, page);
        QFETCH(bool, isTvShow);
        QFETCH(QStringList, ids);
        QVERIFY(!ids.contains(QString())); // the fixtures name what they hold
        CSFDService service;
        QCOMPARE(service.selectPhrase(), QStringLiteral(".related a"));
        Recorder recorder(service.fetchRelated(page, isTvShow));
        QVERIFY(recorder.wait());
        QCOMPARE(recorder.values().size(), 1);
        QVERIFY(recorder.finished());
        const platform::Result<QStringList> result = recorder.values().first();
        QVERIFY2(result.ok(), result.ok() ? "" : qPrintable(result.error().description()));
        QCOMPARE(result.value(), ids);
        QCOMPARE(service.selectPhrase(), isTvShow ? QStringLiteral(".similar a") : QStringLiteral(".related a"));
        QVERIFY(service.document());
        QVERIFY(recorder.valueThreads().first() != thread()); // delivered on the global queue
        QCOMPARE(m_service.lastRequest().target, "/film/" + page.toUtf8());
    }

    void idIsOnePathSegment() {
        CSFDService service;
        Recorder recorder(service.fetchRelated(QStringLiteral("12?x=1#a/../b c"), false));
        QVERIFY(recorder.wait());
        QCOMPARE(m_service.lastRequest().target, QByteArray("/film/12%3Fx%3D1%23a%2F..%2Fb%20c"));
    }

    void noPageURLCompletesWithoutAValue_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("configured");
        QTest::newRow("empty id") << "" << true;
        QTest::newRow("dot-dot id") << ".." << true;
        QTest::newRow("no host configured") << "2294" << false;
    }
    void noPageURLCompletesWithoutAValue() {
        QFETCH(QString, id);
        QFETCH(bool, configured);
        if (!configured)
            platform::Config::setForTesting(QStringLiteral("services/csfd"), QString());
        CSFDService service;
        Recorder recorder(service.fetchRelated(id, true));
        QVERIFY(recorder.wait());
        QVERIFY(recorder.finished());
        QVERIFY(recorder.values().isEmpty());
        QCOMPARE(service.selectPhrase(), QStringLiteral(".related a"));
        platform::Config::setForTesting(QStringLiteral("services/csfd"), m_service.baseUrl().toString());
        QCOMPARE(m_service.requestCount(), 0);
    }

    // No second try: a failed load is one failure result, and the publisher itself completes.
    void unreachablePageIsAFailureResult() {
        m_service.dropRequests(1);
        CSFDService service;
        Recorder recorder(service.fetchRelated(QString::fromLatin1(FakeCSFD::kMovie), false));
        QVERIFY(recorder.wait());
        QVERIFY(recorder.finished());
        QCOMPARE(recorder.values().size(), 1);
        QVERIFY(!recorder.values().first().ok());
        QVERIFY(recorder.values().first().error().is<platform::HttpError>());
        QCOMPARE(m_service.requestCount(), 1);
        QVERIFY(!service.document());
    }

    // The work starts at once, before anyone subscribes, and finishes after its service is gone.
    void lookupRunsWithoutASubscriber() {
        const auto lookup = [] {
            CSFDService service;
            return service.fetchRelated(QString::fromLatin1(FakeCSFD::kShow), true);
        }();
        QVERIFY(m_service.waitForRequests(1));
        Recorder recorder(lookup);
        QVERIFY(recorder.wait());
        QCOMPARE(recorder.values().size(), 1);
        QCOMPARE(recorder.values().first().value(), FakeCSFD::similarIds(FakeCSFD::kShow));
    }
};

QTEST_GUILESS_MAIN(TestCSFD)
#include "tst_csfd.moc"
