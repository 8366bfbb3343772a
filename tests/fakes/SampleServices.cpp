/*
 * Builds the sample run's table of fake services, each with its name, a fixed port and a setup
 * function, plus the extra settings the app needs, and holds the setups of the media and
 * video-site services. The media setup serves every file of the media directory twice: once with
 * Range support and once without. The video-site setup reads the same directory and builds a watch
 * page that links to the first file's range route. It therefore needs baseUrls to already hold the
 * media service's address when it runs.
 */
#include "tests/fakes/SampleServices.h"

#include "tests/fakes/FakeCSFD.h"
#include "tests/fakes/FakeCatalogue.h"
#include "tests/fakes/FakeFanart.h"
#include "tests/fakes/FakeFileServer.h"
#include "tests/fakes/FakeGitLab.h"
#include "tests/fakes/FakeImages.h"
#include "tests/fakes/FakeOpenSubtitles.h"
#include "tests/fakes/FakeWebshare.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>

namespace fakes {

// The sample run keys ports by name, so each name here must be unique; a repeated name would leave
// two services sharing one port entry.
QList<SampleService> sampleServices() {
    return {
        {QStringLiteral("media"), 18401, &setupMediaService},
        {QStringLiteral("webshare"), 18402, &setupWebshareService},
        {QStringLiteral("catalogue"), 18403, &setupCatalogueService},
        {QStringLiteral("images"), 18404, &setupImageService},
        {QStringLiteral("fanart"), 18406, &setupFanartService},
        {QStringLiteral("gitlab"), 18410, &setupGitLabService},
        {QStringLiteral("opensubtitles"), 18411, &setupOpenSubtitlesService},
        {QStringLiteral("fileserver"), 18412, &setupFileServer},
        {QStringLiteral("csfd"), 18413, &setupCSFDService},
        {QStringLiteral("youtube"), 18414, &setupVideoSiteService},
    };
}

// Values come from the fakes' own constants, so what the app sends always matches what those fakes
// check.
QList<QPair<QString, QString>> sampleSettings() {
    return {
        {QStringLiteral("gitlab/project"), QString::fromLatin1(FakeGitLab::kProject)},
        {QStringLiteral("secrets/gitlabToken"), QString::fromLatin1(FakeGitLab::kToken)},
        {QStringLiteral("secrets/openSubtitlesApiKey"), QString::fromLatin1(FakeOpenSubtitles::kApiKey)},
    };
}

void setupMediaService(FakeService &service, const SampleOptions &options) {
    // Without this check an empty path would reach QDir, which lists the current directory instead
    // of no directory.
    if (options.mediaDir.isEmpty())
        return;
    const QMimeDatabase mimes;
    const QFileInfoList files = QDir(options.mediaDir).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        // File names go into the path percent-encoded, so "my clip.mp4" is routed as
        // "my%20clip.mp4", the form a client puts in its request.
        const QByteArray name = QUrl::toPercentEncoding(file.fileName());
        const QByteArray type = mimes.mimeTypeForFile(file).name().toUtf8();
        service.serveFileFrom("/range/" + name, file.filePath(), true, type);
        service.serveFileFrom("/plain/" + name, file.filePath(), false, type);
    }
}

void setupVideoSiteService(FakeService &service, const SampleOptions &options) {
    const QFileInfoList media = QDir(options.mediaDir).entryInfoList(QDir::Files, QDir::Name);
    // The listing is taken before the check, but the mediaDir test still keeps the current
    // directory's files from being used when no directory was given.
    if (options.mediaDir.isEmpty() || media.isEmpty())
        return;
    // Built exactly as setupMediaService names its range route, so the link points at a route that
    // exists; a missing "media" entry leaves a relative "/range/..." link.
    const QString clip = options.baseUrls.value(QStringLiteral("media")).toString() + QStringLiteral("/range/") +
                         QString::fromLatin1(QUrl::toPercentEncoding(media.first().fileName()));
    // An HTML5 video, which yt-dlp's generic extractor reads; the source's label becomes the format's
    // id, here the real site's tag of an MP4 with picture and sound, so the app's pick takes it.
    const QByteArray page =
        QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Sample trailer</title>"
                       "</head><body>\n<video controls width=\"1280\" height=\"720\">"
                       "<source src=\"%1\" type=\"video/mp4\" label=\"18\"></video>\n</body></html>\n")
            .arg(clip.toHtmlEscaped())
            .toUtf8();
    service.route("/watch", Reply::withBody(page, "text/html; charset=utf-8"));
}

} // namespace fakes
