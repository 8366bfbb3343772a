#pragma once

#include "tests/fakes/FakeService.h"
#include "tests/fakes/SampleServices.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace fakes {

// A fake of ČSFD's film pages at "/film/<id>": HTML pages with a block of related titles
// (<section class="related">) and of similar ones (<div class="box similar">) whose links are
// "/film/<number>-<words>/". Pages come in UTF-8, in windows-1250 (named only in a <meta> tag, or
// only in the Content-Type), and with broken markup a parser has to repair. Requests are recorded by
// the FakeService.
class FakeCSFD {
public:
    // Pages of the sample catalogue's titles, by the ČSFD ids the catalogue gives them; their blocks
    // link to one another.
    static constexpr char kMovie[] = "4851";         // Pelíšky: UTF-8, related and similar
    static constexpr char kShow[] = "71843";         // Arabela: UTF-8, similar only
    static constexpr char kCp1250Meta[] = "8365";    // Obecná škola: windows-1250, <meta> charset
    static constexpr char kCp1250Header[] = "10135"; // Kolja: windows-1250, header charset
    static constexpr char kBroken[] = "7698";        // Tři oříšky pro Popelku: unclosed tags
    static constexpr char kNoRelated[] = "71877";    // Chalupáři: no block at all

    explicit FakeCSFD(FakeService &service);

    // A UTF-8 film page at "/film/<id>" titled `title`, its related and similar blocks linking the
    // ids given (a block without ids is left out).
    static void servePage(FakeService &service, const QString &id, const QString &title, const QStringList &related,
                          const QStringList &similar);

    // The value of the app's "csfd" service setting.
    QUrl baseUrl() const { return m_service.baseUrl(); }

    // The ids each page's related (or similar) block links to, in page order.
    static QStringList relatedIds(const QString &page);
    static QStringList similarIds(const QString &page);

    // A UTF-8 film page of about `bytes` bytes: text, menus and comments around a related block
    // of `related` links and a similar block of 10.
    static QByteArray largePage(qsizetype bytes, int related = 24);

private:
    FakeService &m_service;
};

// The sample run's ČSFD: a page for each title of the sample catalogue.
void setupCSFDService(FakeService &service, const SampleOptions &options);

} // namespace fakes
