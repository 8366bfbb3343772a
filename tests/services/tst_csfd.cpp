/*
 * Tests the ČSFD related-titles lookup: the CSS selector over gumbo trees, film-id extraction from
 * links, charset detection, the cost limits on parsing, and CSFDService against a fake ČSFD over
 * real HTTP. The helpers hrefs and heading parse pages directly, with no network. The service
 * tests read their host from Config, which initTestCase points at the local fake service. init
 * clears recorded requests and dropping before each test, so counts like requestCount and
 * lastRequest only cover the current test. A Recorder subscribes to each fetchRelated publisher
 * and waits for its values and completion.
 */
#include "Tavio_tvOS/services/CSFDService.h"
#include "Tavio_tvOS/services/HtmlDocument.h"
#include "platform/Config.h"
#include "platform/HttpError.h"
#include "platform/testing/Recorder.h"
#include "tests/fakes/FakeCSFD.h"
#include "tests/tools/Patience.h"

#include <QStringEncoder>
#include <QTest>
#include <QThread>

#include <gumbo.h>

using namespace tavio;
using fakes::FakeCSFD;
using platform::testing::Recorder;
using tavio::test::kPatienceMs;

// Registers Budget with the meta-type system so it can be a QTest data column in
// costlyMarkupIsBounded_data.
Q_DECLARE_METATYPE(tavio::HtmlDocument::Budget)

namespace {

// Returns the href of each element the selector matches, in match order, or the single entry
// "refused" when the selector does not parse. Rows with no href expect an empty string.
QStringList hrefs(const QByteArray &html, const QString &selector) {
    const auto document = HtmlDocument::parse(html);
    const auto parsed = CssSelector::parse(selector);
    if (!parsed)
        return {QStringLiteral("refused")};
    QStringList out;
    for (const auto *element : parsed.value().select(*document.value()))
        out.append(CssSelector::attribute(element, "href"));
    return out;
}

// The text of the page's first <h1>.
QString heading(const HtmlDocument &document) {
    // Only the first h1 is read, and only its direct text children are joined. The pages in
    // pageEncodings_data hold the whole title as one text node there, so this is enough for them.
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
        // The FakeCSFD is built only for what it sets up on m_service and ends with this function.
        // The later fetches still reach its pages through the service.
        FakeCSFD csfd(m_service);
        // Every CSFDService made later reads this host. noPageURLCompletesWithoutAValue clears it
        // for one row and sets it back.
        platform::Config::setForTesting(QStringLiteral("services/csfd"), m_service.baseUrl().toString());
    }

    void init() {
        m_service.clearRequests();
        // Zero undoes any dropping that an earlier test asked for.
        m_service.dropRequests(0);
    }

    void selectorMatches_data() {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QStringList>("found");
        // /x sits outside both blocks and is skipped. /r1 is nested four levels down and is still
        // found, because a space means any descendant.
        QTest::newRow("descendants in order, two blocks")
            << QByteArray("<div class=related><ul><li><span><a href=/r1>1</a></span></li></ul><a href=/r2>2</a></div>"
                          "<a href=/x>x</a><section class='box related'><a href=/r3>3</a></section>")
            << ".related a" << QStringList{"/r1", "/r2", "/r3"};
        // The class must be a whole token, so "unrelated" and "related-items" do not match. The
        // link that carries the class itself is no descendant of a .related element.
        QTest::newRow("class tokens, not substrings")
            << QByteArray("<div class=unrelated><a href=/u>u</a></div><div class=related-items><a href=/i>i</a></div>"
                          "<a class=related href=/self>s</a>")
            << ".related a" << QStringList{};
        // Gumbo closes the open p and a tags and the div. The last link ends up outside the block,
        // so only /b1 and /b2 are expected.
        QTest::newRow("repaired markup")
            << QByteArray("<div class=related><p><a href=/b1>1<p><a href=/b2>2</div><a href=/after>3") << ".related a"
            << QStringList{"/b1", "/b2"};
        QTest::newRow("entities decoded, missing href empty")
            << QByteArray("<div class=similar><a href='/film/1-a&amp;b/'>1</a><a>2</a></div>") << ".similar a"
            << QStringList{"/film/1-a&b/", ""};
        QTest::newRow("type, id and classes together")
            << QByteArray("<div id=box class='a b'><p><a href=/1>1</a></p></div><div class=a><a href=/2>2</a></div>")
            << "div#box.a.b p a" << QStringList{"/1"};
        // Each element is reported once, in document order, not grouped by alternative. So /s
        // comes before /r even though .related is written first.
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
        // Each expected id is what is left after "/film/" is removed and the rest is cut at
        // hyphens, keeping the first non-empty piece. For example "/film/--8365-pelisky/" leaves
        // "--8365-pelisky/", whose first non-empty piece is "8365".
        QTest::newRow("film link") << "/film/2294-vesnicko-ma-strediskova/"
                                   << "2294";
        QTest::newRow("episode link") << "/film/71924-arabela/prehled/"
                                      << "71924";
        QTest::newRow("only hyphens") << "/film/---"
                                      << "";
        // "---/" splits into three empty pieces and "/", so "/" is the only non-empty piece.
        QTest::newRow("hyphens and a slash: the slash is all that is left") << "/film/---/"
                                                                            << "/";
        QTest::newRow("only the path") << "/film/"
                                       << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("leading hyphens") << "/film/--8365-pelisky/"
                                         << "8365";
        // Only the "/film/" part is removed, so the scheme and host stay in front of the digits.
        QTest::newRow("absolute link keeps its host") << "https://www.csfd.example/film/10135-obecna-skola/"
                                                      << "https://www.csfd.example10135";
        QTest::newRow("no hyphen") << "/film/6648/"
                                   << "6648/";
    }
    void linkCleaning() {
        QFETCH(QString, href);
        QFETCH(QString, id);
        // A missing id and an empty one both compare as "" here.
        QCOMPARE(CSFDService::filmId(href).value_or(QString()), id);
    }

    void pageEncodings_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("contentType");
        // The title has letters outside Latin-1 and an en dash. A wrong guess of the charset would
        // change at least one of them, and heading would no longer match.
        const QString title = QStringLiteral("Obecná škola – Žluťoučký kůň");
        const auto page = [&title](const QString &head) {
            return QStringLiteral("<html><head>%1</head><body><h1>%2</h1></body></html>").arg(head, title);
        };
        // The same text as windows-1250 bytes. Read as UTF-8, those bytes cannot give back the
        // title.
        QStringEncoder cp1250("windows-1250");
        QTest::newRow("utf-8, nothing declared") << page({}).toUtf8() << QByteArray("text/html");
        // No Content-Type here, so only the byte-order mark tells that the page is UTF-8.
        QTest::newRow("utf-8 with a byte-order mark") << "\xEF\xBB\xBF" + page({}).toUtf8() << QByteArray();
        QTest::newRow("windows-1250 in a meta charset")
            << QByteArray(cp1250.encode(page(QStringLiteral("<meta charset=\"windows-1250\">")))) << QByteArray();
        QTest::newRow("windows-1250 in a meta content type")
            << QByteArray(cp1250.encode(
                   page(QStringLiteral("<META HTTP-EQUIV='content-type' CONTENT='text/html; charset=Windows-1250'>"))))
            << QByteArray("text/html");
        QTest::newRow("windows-1250 in the header")
            << QByteArray(cp1250.encode(page({}))) << QByteArray("text/html; charset=\"windows-1250\"");
        // The meta tag claims UTF-8 but the bytes are cp1250. The title comes out right only if
        // the header charset is used.
        QTest::newRow("header wins over meta")
            << QByteArray(cp1250.encode(page(QStringLiteral("<meta charset=utf-8>"))))
            << QByteArray("text/html;charset=cp1250");
    }
    void pageEncodings() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, contentType);
        const auto document = HtmlDocument::parse(bytes, contentType);
        QCOMPARE(heading(*document.value()), QStringLiteral("Obecná škola – Žluťoučký kůň"));
    }

    void relatedTitles_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("isTvShow");
        QTest::addColumn<QStringList>("ids");
        // Each row takes its expected ids from the fixture itself, through the same block that the
        // service reads for that kind of title.
        QTest::newRow("movie: related block") << FakeCSFD::kMovie << false << FakeCSFD::relatedIds(FakeCSFD::kMovie);
        QTest::newRow("show: similar block") << FakeCSFD::kShow << true << FakeCSFD::similarIds(FakeCSFD::kShow);
        // Asking for a show makes the service read the similar block, even on a movie page.
        QTest::newRow("movie page as a show") << FakeCSFD::kMovie << true << FakeCSFD::similarIds(FakeCSFD::kMovie);
        QTest::newRow("windows-1250, meta")
            << FakeCSFD::kCp1250Meta << false << FakeCSFD::relatedIds(FakeCSFD::kCp1250Meta);
        QTest::newRow("windows-1250, header")
            << FakeCSFD::kCp1250Header << false << FakeCSFD::relatedIds(FakeCSFD::kCp1250Header);
        QTest::newRow("broken markup") << FakeCSFD::kBroken << false << FakeCSFD::relatedIds(FakeCSFD::kBroken);
        QTest::newRow("no related block") << FakeCSFD::kNoRelated << false << QStringList();
        // An unknown film gives an error page that has no related block. The expected result is a
        // successful empty list, not a failure.
        QTest::newRow("unknown film: the error page has no block") << "1-neni" << false << QStringList();
    }
    void relatedTitles() {
        QFETCH(QString, page);
        QFETCH(bool, isTvShow);
        QFETCH(QStringList, ids);
        // An empty expected list is allowed. What is checked here is that no fixture yields an
        // empty id.
        QVERIFY(!ids.contains(QString())); // the fixtures name what they hold
        CSFDService service;
        QCOMPARE(service.selectPhrase(), QStringLiteral(".related a"));
        Recorder recorder(service.fetchRelated(page, isTvShow));
        QVERIFY(recorder.wait(kPatienceMs));
        QCOMPARE(recorder.values().size(), 1);
        QVERIFY(recorder.finished());
        const platform::Result<QStringList> result = recorder.values().first();
        // The failure's description is shown only when the result is an error. On success the
        // message is never read.
        QVERIFY2(result.ok(), result.ok() ? "" : qPrintable(result.error().description()));
        QCOMPARE(result.value(), ids);
        QCOMPARE(service.selectPhrase(), isTvShow ? QStringLiteral(".similar a") : QStringLiteral(".related a"));
        QVERIFY(service.document());
        // The value arrives on a thread other than the test's, so the parsing does not run on the
        // caller's thread.
        QVERIFY(recorder.valueThreads().first() != thread()); // delivered on the global queue
        QCOMPARE(m_service.lastRequest().target, "/film/" + page.toUtf8());
    }

    void idIsOnePathSegment() {
        CSFDService service;
        Recorder recorder(service.fetchRelated(QStringLiteral("12?x=1#a/../b c"), false));
        QVERIFY(recorder.wait(kPatienceMs));
        // The id is percent-encoded as one path segment. "?", "=", "#", "/" and the space become
        // %3F, %3D, %23, %2F and %20, so "/../" cannot climb out of /film/.
        QCOMPARE(m_service.lastRequest().target, QByteArray("/film/12%3Fx%3D1%23a%2F..%2Fb%20c"));
    }

    void noPageURLCompletesWithoutAValue_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("configured");
        // An empty id or ".." gives no page URL. The publisher finishes with no value and no
        // error, and nothing is sent.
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
        QVERIFY(recorder.wait(kPatienceMs));
        QVERIFY(recorder.finished());
        QVERIFY(recorder.values().isEmpty());
        QCOMPARE(service.selectPhrase(), QStringLiteral(".related a"));
        // The host is put back before the last check, so a failing count still leaves the host set
        // for the tests that follow.
        platform::Config::setForTesting(QStringLiteral("services/csfd"), m_service.baseUrl().toString());
        QCOMPARE(m_service.requestCount(), 0);
    }

    // No second try: a failed load is one failure result, and the publisher itself completes.
    void unreachablePageIsAFailureResult() {
        // The fake drops exactly one request. A request count of 1 then shows that the service
        // does not try again.
        m_service.dropRequests(1);
        CSFDService service;
        Recorder recorder(service.fetchRelated(QString::fromLatin1(FakeCSFD::kMovie), false));
        QVERIFY(recorder.wait(kPatienceMs));
        QVERIFY(recorder.finished());
        QCOMPARE(recorder.values().size(), 1);
        QVERIFY(!recorder.values().first().ok());
        QVERIFY(recorder.values().first().error().is<platform::HttpError>());
        QCOMPARE(m_service.requestCount(), 1);
        // After a failed load, no parsed document is kept on the service.
        QVERIFY(!service.document());
    }

    // Markup that makes the parser's work grow much faster than the page ends in bounded memory and
    // time: parsed when its cost stays within a page's budget, refused with an HtmlPageError when it
    // does not. 8,000 unclosed <div> used to cost some 570 MB in parse errors alone.
    void costlyMarkupIsBounded_data() {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QList<int>>("refusals"); // the HtmlPageError::Kind each may stop it; none: parsed
        QTest::addColumn<HtmlDocument::Budget>("budget");
        // A default Budget is what the app uses.
        const HtmlDocument::Budget app;
        // Each budget alone: the other out of reach, so the machine's speed cannot decide which stops it.
        const HtmlDocument::Budget memoryOnly{8 * 1024 * 1024, 10 * 60 * 1000};
        const HtmlDocument::Budget timeOnly{qint64(1) << 40, 50};
        QByteArray divs;
        for (int i = 0; i < 8000; ++i)
            divs += "<div>";
        // A related link comes before the divs, so a page that parses must still yield id "1".
        QTest::newRow("8,000 unclosed divs")
            << QByteArray("<div class=related><a href=/film/1-a/>a</a></div>") + divs << QList<int>() << app;
        QByteArray deeper; // half a minute of parsing whole
        for (int i = 0; i < 100000; ++i)
            deeper += "<div>";
        // The same markup at 100,000 divs must be stopped by time under the app budget.
        QTest::newRow("100,000 unclosed divs") << deeper << QList<int>{int(HtmlPageError::Kind::tooSlow)} << app;
        // Each paragraph reopens every formatting element before it: work and memory grow alike, and
        // which budget a machine runs out of first depends on its speed.
        QByteArray reopened;
        // Each of the 4,000 rows adds a p and a b carrying a distinct attribute value.
        for (int i = 0; i < 4000; ++i)
            reopened += "<p><b x=" + QByteArray::number(i) + ">x";
        QTest::newRow("formatting reopened in every paragraph")
            << reopened << QList<int>{int(HtmlPageError::Kind::tooMuchMemory), int(HtmlPageError::Kind::tooSlow)}
            << app;
        QTest::newRow("formatting reopened, memory alone")
            << reopened << QList<int>{int(HtmlPageError::Kind::tooMuchMemory)} << memoryOnly;
        QTest::newRow("formatting reopened, time alone")
            << reopened << QList<int>{int(HtmlPageError::Kind::tooSlow)} << timeOnly;
        // One byte over kMaxPageBytes is refused as tooLarge before any markup is looked at.
        QTest::newRow("over the page size") << QByteArray(HtmlDocument::kMaxPageBytes + 1, 'x')
                                            << QList<int>{int(HtmlPageError::Kind::tooLarge)} << app;
    }
    void costlyMarkupIsBounded() {
        QFETCH(QByteArray, html);
        QFETCH(QList<int>, refusals);
        QFETCH(HtmlDocument::Budget, budget);
        // No content type is given, so the page is read with the charset rules that pageEncodings
        // covers.
        const auto document = HtmlDocument::parse(html, {}, budget);
        if (refusals.isEmpty()) {
            QVERIFY2(document.ok(), document.ok() ? "" : qPrintable(document.error().description()));
            QCOMPARE(CSFDService::relatedIds(*document.value(), QStringLiteral(".related a")).value(),
                     QStringList{QStringLiteral("1")});
            return;
        }
        QVERIFY(!document.ok());
        const auto *error = document.error().as<HtmlPageError>();
        QVERIFY(error);
        QVERIFY2(refusals.contains(int(error->kind)), qPrintable(error->description()));
        // A refusal records the size of the input it was given.
        QCOMPARE(error->bytes, html.size());
    }

    // However deep a page nests, reading it and letting it go never overflows the stack, not even the
    // 1 MB one of a small thread: the page is read, or refused. A <frameset> with no text before it
    // makes gumbo free the body it replaces while parsing.
    void deepNestingFitsASmallStack_data() {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("frameset");
        // Each depth is tried with and without a trailing frameset.
        for (int depth : {10000, 300000, 1000000}) {
            QTest::addRow("%d nested", depth) << depth << false;
            QTest::addRow("%d nested, then a frameset", depth) << depth << true;
        }
    }
    void deepNestingFitsASmallStack() {
        QFETCH(int, depth);
        QFETCH(bool, frameset);
        // With a frameset there is no leading text, so gumbo can replace the body with the
        // frameset.
        QByteArray html = frameset ? QByteArray() : QByteArray("<div class=related><a href=/film/1-a/>a</a></div>");
        // Each <q> is 3 bytes and "<frameset>" is 10. At 1,000,000 levels that is 3,000,010 bytes
        // on top of the prefix.
        html.reserve(html.size() + 3 * depth + 10);
        for (int i = 0; i < depth; ++i)
            html += "<q>";
        if (frameset)
            html += "<frameset>";
        QString outcome;
        // The page is let go at the end of the thread's function, on the small stack.
        std::unique_ptr<QThread> thread(QThread::create([&html, &outcome] {
            const auto document = HtmlDocument::parse(html);
            if (!document) {
                const auto *error = document.error().as<HtmlPageError>();
                outcome = error ? QStringLiteral("refused: ") + error->description() : QStringLiteral("other error");
                return;
            }
            const auto ids = CSFDService::relatedIds(*document.value(), QStringLiteral(".related a"));
            outcome = ids ? QStringLiteral("parsed: ") + ids.value().join(u' ') : QStringLiteral("selector refused");
        }));
        // A 1 MB stack, smaller than the main thread's on common platforms.
        thread->setStackSize(1024 * 1024);
        thread->start();
        // Waits up to two minutes, so even the deepest row can end by being parsed or refused.
        QVERIFY(thread->wait(QDeadlineTimer(120000)));
        if (depth == 10000 && !frameset) // well within every budget
            QCOMPARE(outcome, QStringLiteral("parsed: 1"));
        else
            QVERIFY2(outcome.startsWith(u"parsed: ") || outcome.startsWith(u"refused: "), qPrintable(outcome));
    }

    // The selector looks no deeper than kMaxDepth, so its work on deep markup is bounded too.
    void selectorStopsAtItsDepth() {
        // Builds the .related div, then depth−1 nested spans, then the link. The link's id is the
        // depth.
        const auto nested = [](int depth) {
            QByteArray html = "<div class=related>";
            for (int i = 1; i < depth; ++i)
                html += "<span>";
            return html + "<a href=/film/" + QByteArray::number(depth) + "-x/>x</a>";
        };
        // html, body and the block come first: depth counts from the root element.
        QCOMPARE(hrefs(nested(CssSelector::kMaxDepth - 3), QStringLiteral(".related a")),
                 QStringList{QStringLiteral("/film/%1-x/").arg(CssSelector::kMaxDepth - 3)});
        // One level more puts the link at kMaxDepth+1, so nothing is found.
        QCOMPARE(hrefs(nested(CssSelector::kMaxDepth - 2), QStringLiteral(".related a")), QStringList());
    }

    // A page is read for a row's worth of titles, however many it lists.
    void aLargeRelatedBlockIsReadInPart() {
        m_service.route("/film/99",
                        fakes::Reply::withBody(FakeCSFD::largePage(400 * 1024, 5000), "text/html; charset=utf-8"));
        CSFDService service;
        Recorder recorder(service.fetchRelated(QStringLiteral("99"), false));
        // A longer wait than kPatienceMs, because this page is large.
        QVERIFY(recorder.wait(20000));
        QCOMPARE(recorder.values().size(), 1);
        const platform::Result<QStringList> result = recorder.values().constFirst();
        QVERIFY2(result.ok(), result.ok() ? "" : qPrintable(result.error().description()));
        // However many links the page lists, exactly kMaxRelatedIds ids come back.
        QCOMPARE(result.value().size(), CSFDService::kMaxRelatedIds);
        QCOMPARE(result.value().constFirst(), QStringLiteral("200000"));
    }

    // The work starts at once, before anyone subscribes, and finishes after its service is gone.
    void lookupRunsWithoutASubscriber() {
        // The service ends with this lambda, before any subscriber exists.
        const auto lookup = [] {
            CSFDService service;
            return service.fetchRelated(QString::fromLatin1(FakeCSFD::kShow), true);
        }();
        // The request reaches the fake even though nothing has subscribed yet.
        QVERIFY(m_service.waitForRequests(1, kPatienceMs));
        Recorder recorder(lookup);
        QVERIFY(recorder.wait(kPatienceMs));
        QCOMPARE(recorder.values().size(), 1);
        QCOMPARE(recorder.values().first().value(), FakeCSFD::similarIds(FakeCSFD::kShow));
    }
};

QTEST_GUILESS_MAIN(TestCSFD)
#include "tst_csfd.moc"
