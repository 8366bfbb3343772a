// The outside-service clients' answers: a 60-entry OpenSubtitles search page and a 20-release GitLab
// list with assets, each decoded beside QJsonDocument's bare parse of the same bytes, and a 300 KB
// ČSFD film page parsed and searched for its related titles beside gumbo's bare parse. Aim: each
// within 2x its bare parse.
#include "Tavio_tvOS/services/CSFDService.h"
#include "Tavio_tvOS/services/GitLabRelease.h"
#include "Tavio_tvOS/services/HtmlDocument.h"
#include "Tavio_tvOS/services/OSModels.h"
#include "bench/BenchFigures.h"
#include "platform/Json.h"
#include "tests/fakes/FakeCSFD.h"
#include "tests/fakes/FakeGitLab.h"
#include "tests/fakes/FakeOpenSubtitles.h"

#include <QJsonDocument>
#include <QTest>

#include <gumbo.h>

using namespace tavio;

namespace {

QByteArray searchPage() {
    return fakes::FakeOpenSubtitles::searchPage(60);
}
QByteArray releaseList() {
    return fakes::FakeGitLab::releaseList(20, 3);
}
QByteArray filmPage() {
    return fakes::FakeCSFD::largePage(300 * 1024);
}

void bareGumbo(const QByteArray &html) {
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0; // as the app parses
    GumboOutput *output = gumbo_parse_with_options(&options, html.constData(), size_t(html.size()));
    gumbo_destroy_output(&options, output);
}

QStringList related(const QByteArray &html) {
    const auto document = HtmlDocument::parse(html, "text/html; charset=utf-8");
    return CSFDService::relatedIds(*document.value(), QStringLiteral(".related a")).value();
}

} // namespace

class BenchServices : public QObject {
    Q_OBJECT

private slots:
    void searchPageBareParse() {
        const QByteArray json = searchPage();
        QBENCHMARK {
            QVERIFY(QJsonDocument::fromJson(json).isObject());
        }
    }
    void searchPageDecode() {
        const QByteArray json = searchPage();
        QBENCHMARK {
            QCOMPARE(platform::decodeJson<OSFindResult>(json).value().data.size(), 60);
        }
    }

    void releaseListBareParse() {
        const QByteArray json = releaseList();
        QBENCHMARK {
            QVERIFY(QJsonDocument::fromJson(json).isArray());
        }
    }
    void releaseListDecode() {
        const QByteArray json = releaseList();
        QBENCHMARK {
            QCOMPARE(platform::decodeJson<QList<GitLabRelease>>(json).value().size(), 20);
        }
    }

    void filmPageBareParse() {
        const QByteArray html = filmPage();
        QBENCHMARK {
            bareGumbo(html);
        }
    }
    void filmPageParseAndSelect() {
        const QByteArray html = filmPage();
        QBENCHMARK {
            QCOMPARE(related(html).size(), 24);
        }
    }

    // The aims, one line each: the whole decode or lookup against the bare parse of the same bytes
    // (medians), and the fastest runs of each, which show a change that slows both alike (the
    // allocator's, say) where the ratio does not.
    void againstBareParse() {
        const QByteArray search = searchPage();
        const QByteArray releases = releaseList();
        const QByteArray page = filmPage();
        const auto report = [](const char *what, qsizetype bytes, bench::Timing bare, bench::Timing ours) {
            const double ratio = ours.medianMs / bare.medianMs;
            qInfo("%-34s %7.1f KB: bare parse %7.3f ms, ours %7.3f ms, ratio %.2f (aim <= 2): %s; fastest %.3f ms and "
                  "%.3f ms, ratio %.2f; %s",
                  what, bytes / 1024.0, bare.medianMs, ours.medianMs, ratio, bench::verdict(ratio <= 2), bare.fastestMs,
                  ours.fastestMs, ours.fastestMs / bare.fastestMs, qPrintable(bench::loadNote()));
        };
        report("OpenSubtitles search, 60 entries", search.size(),
               bench::timeRuns(300, [&] { (void)QJsonDocument::fromJson(search); }),
               bench::timeRuns(300, [&] { (void)platform::decodeJson<OSFindResult>(search); }));
        report("GitLab releases, 20 with assets", releases.size(),
               bench::timeRuns(300, [&] { (void)QJsonDocument::fromJson(releases); }),
               bench::timeRuns(300, [&] { (void)platform::decodeJson<QList<GitLabRelease>>(releases); }));
        report("ČSFD page, parse and select", page.size(), bench::timeRuns(60, [&] { bareGumbo(page); }),
               bench::timeRuns(60, [&] { (void)related(page); }));
    }
};

QTEST_GUILESS_MAIN(BenchServices)
#include "bench_services.moc"
