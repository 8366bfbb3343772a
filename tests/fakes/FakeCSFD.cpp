/*
 * Builds the HTML of the fake film pages and routes them on a FakeService. The constructor serves
 * a fixed table of pages, each encoded as UTF-8 or windows-1250 according to its id. relatedIds
 * and similarIds read the same table, so a test's expected links come from the data that built the
 * page. servePage and largePage reuse pageHtml for pages outside the table, and setupCSFDService
 * serves one page per sample film.
 */
#include "tests/fakes/FakeCSFD.h"

#include "tests/fakes/SampleCatalogue.h"

#include <QStringEncoder>
#include <QUrl>

namespace fakes {

namespace {

// One film page: id is the number in its path, and related and similar are the ids its two blocks
// link to; an empty list leaves its block out.
struct Page {
    const char *id;
    QString title;
    QStringList related; // "/film/" links of the related block
    QStringList similar;
};

// Each id becomes a list item linking "/film/<id>-nazev-filmu/", so "10135" and "8365" give two
// items in that order.
QString links(const QStringList &ids) {
    QString out;
    for (const QString &id : ids)
        out += QStringLiteral("<li><a href=\"/film/%1-nazev-filmu/\" class=\"film-title-name\">Film %1</a></li>\n")
                   .arg(id);
    return out;
}

// The block links are surrounded by decoys a parser must skip: menu links, an "unrelated" div, and
// a footer link whose own class is "related" though it sits in no block. The related block also
// ends with a "/film/---" link without a number and an anchor without href, neither of which
// relatedIds lists. An empty metaCharset leaves out the meta tag.
QString pageHtml(const Page &page, const QString &metaCharset) {
    QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"cs\"><head>");
    if (!metaCharset.isEmpty())
        html += QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=%1\">").arg(metaCharset);
    html += QStringLiteral(
                "<title>%1 | ČSFD.cz</title></head><body>\n"
                "<nav class=\"main-menu\"><a href=\"/film/1-menu/\">Žebříčky</a> <a href=\"/film/2-menu/\">"
                "Novinky</a></nav>\n<h1>%1</h1>\n<div class=\"unrelated\"><a href=\"/film/9-ne/\">Ne</a></div>\n")
                .arg(page.title);
    if (!page.related.isEmpty())
        html +=
            QStringLiteral("<section class=\"box related\"><h2>Související</h2><ul>\n%1"
                           "<li><a href=\"/film/---\">Bez čísla</a></li><li><a>Bez odkazu</a></li></ul></section>\n")
                .arg(links(page.related));
    if (!page.similar.isEmpty())
        html += QStringLiteral("<div class=\"box similar\" id=\"similar\"><h2>Podobné</h2><ul>\n%1</ul></div>\n")
                    .arg(links(page.similar));
    html +=
        QStringLiteral("<footer><a class=\"related\" href=\"/film/7-paticka/\">Patička</a></footer></body></html>\n");
    return html;
}

// Built once on first use and kept for the run, so pageById can hand out addresses into it.
const QList<Page> &pages() {
    static const QList<Page> all{
        {FakeCSFD::kMovie,
         QStringLiteral("Pelíšky"),
         {QStringLiteral("10135"), QStringLiteral("8365"), QStringLiteral("7698")},
         {QStringLiteral("71843"), QStringLiteral("71877")}},
        {FakeCSFD::kShow, QStringLiteral("Arabela"), {}, {QStringLiteral("71877")}},
        {FakeCSFD::kCp1250Meta, QStringLiteral("Obecná škola"), {QStringLiteral("10135"), QStringLiteral("4851")}, {}},
        {FakeCSFD::kCp1250Header, QStringLiteral("Kolja"), {QStringLiteral("8365")}, {QStringLiteral("7698")}},
        {FakeCSFD::kNoRelated, QStringLiteral("Chalupáři"), {}, {}},
    };
    return all;
}

// A linear search by id; an id not in the table, kBroken among them, gives null.
const Page *pageById(const QString &id) {
    for (const Page &page : pages()) {
        if (QLatin1String(page.id) == id)
            return &page;
    }
    return nullptr;
}

QByteArray cp1250(const QString &text) {
    QStringEncoder encoder("windows-1250");
    return encoder.encode(text);
}

} // namespace

FakeCSFD::FakeCSFD(FakeService &service) : m_service(service) {
    for (const Page &page : pages()) {
        const QByteArray path = QByteArray("/film/") + page.id;
        // Each windows-1250 page names its charset in one place only: kCp1250Meta in the meta tag
        // with a bare "text/html" header, kCp1250Header in the header with no meta tag.
        if (QLatin1String(page.id) == QLatin1String(kCp1250Meta))
            service.route("GET", path,
                          Reply::withBody(cp1250(pageHtml(page, QStringLiteral("windows-1250"))), "text/html"));
        else if (QLatin1String(page.id) == QLatin1String(kCp1250Header))
            service.route("GET", path, Reply::withBody(cp1250(pageHtml(page, {})), "text/html; charset=windows-1250"));
        else
            service.route("GET", path, Reply::withBody(pageHtml(page, QStringLiteral("utf-8")).toUtf8(), "text/html"));
    }
    // Unclosed <p> and <a>: a browser closes them inside the block, so the link after </div> is outside.
    service.route(
        "GET", QByteArray("/film/") + kBroken,
        Reply::withBody("<html><body><h1>Tři oříšky pro Popelku<div class=related><p><a href=\"/film/4851-a/\">"
                        "A<p><a href=\"/film/10135-b/\">B</div><a href=\"/film/8365-c/\">C</body>",
                        "text/html; charset=utf-8"));
}

void FakeCSFD::servePage(FakeService &service, const QString &id, const QString &title, const QStringList &related,
                         const QStringList &similar) {
    // The bytes are held in a local so page.id points to live data while the page is built.
    const QByteArray idBytes = id.toUtf8();
    const Page page{idBytes.constData(), title, related, similar};
    // The id is percent-encoded into the path, so an id with spaces or Czech letters still forms a
    // valid route.
    service.route("GET", "/film/" + QUrl::toPercentEncoding(id),
                  Reply::withBody(pageHtml(page, QStringLiteral("utf-8")).toUtf8(), "text/html"));
}

QStringList FakeCSFD::relatedIds(const QString &page) {
    // kBroken has no table entry; its expected ids are the two links left inside the block once
    // the unclosed tags are repaired, since 8365 comes after the </div>.
    if (page == QLatin1String(kBroken))
        return {QStringLiteral("4851"), QStringLiteral("10135")};
    const Page *p = pageById(page);
    return p ? p->related : QStringList();
}

QStringList FakeCSFD::similarIds(const QString &page) {
    const Page *p = pageById(page);
    return p ? p->similar : QStringList();
}

// Related ids step by 7 from 200000 (the third is 200014) and the ten similar ones step by 11 from
// 300000, apart from the table's ids and the reviews' 400000 series. Whole reviews are added until
// filler plus page reaches bytes, so the result is at least bytes long, or just the page when the
// page alone is that large.
QByteArray FakeCSFD::largePage(qsizetype bytes, int related) {
    QStringList relatedIds;
    for (int i = 0; i < related; ++i)
        relatedIds.append(QString::number(200000 + i * 7));
    QStringList similarIds;
    for (int i = 0; i < 10; ++i)
        similarIds.append(QString::number(300000 + i * 11));
    const QByteArray block =
        pageHtml({"1-velka-stranka", QStringLiteral("Velká stránka"), relatedIds, similarIds}, QStringLiteral("utf-8"))
            .toUtf8();
    // Reviews and menus in front of the blocks, as the real pages have them.
    QByteArray filler;
    int n = 0;
    while (filler.size() + block.size() < bytes) {
        filler += "<article class=\"article article-review\" id=\"review-" + QByteArray::number(n) +
                  "\"><header><a href=\"/uzivatel/" + QByteArray::number(n) + "-divak/\" class=\"user-title\">divák " +
                  QByteArray::number(n) +
                  "</a> <span class=\"stars stars-4\"></span></header><div class=\"user-said\">"
                  "<p>Příjemná komedie o životě na vesnici, plná laskavého humoru a výborných hereckých výkonů. "
                  "<a href=\"/film/" +
                  QByteArray::number(400000 + n) + "-jiny-film/\">jiný film</a></p></div></article>\n";
        ++n;
    }
    // The reviews go between the head with its menu and the <h1>, which leaves both blocks near
    // the end of the page.
    const qsizetype insertAt = block.indexOf("<h1>");
    return block.left(insertAt) + filler + block.mid(insertAt);
}

// The options are not read; the catalogue is taken with default options.
void setupCSFDService(FakeService &service, const SampleOptions &) {
    for (const SampleFilmPage &page : sampleCatalogue({}).filmPages)
        FakeCSFD::servePage(service, page.id, page.title, page.related, page.similar);
}

} // namespace fakes
