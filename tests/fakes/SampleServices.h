#pragma once

#include "tests/fakes/FakeService.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

namespace fakes {

// What the sample run passes to every service's setup.
struct SampleOptions {
    QString mediaDir;              // files served by the media service under /range/<name> and /plain/<name>
    QHash<QString, QUrl> baseUrls; // every sample service's base URL by name, for links between them
    QString stateDir;              // where services keep what outlives a run (issued tokens); empty: nothing
};

// One fake service of the local sample run: its name (also the key the app's configuration uses for
// its base URL), its fixed port and the function that installs its routes.
struct SampleService {
    QString name;
    quint16 defaultPort = 0;
    std::function<void(FakeService &, const SampleOptions &)> setup;
};

// Every service of the sample run. To add one, write its setup function beside its fake and add a
// row to the table in SampleServices.cpp.
QList<SampleService> sampleServices();

// Settings the app needs to speak to the sample services besides their base URLs, as (full key,
// value): the keys and tokens the fakes check, the release project. Printed by the sample run as
// "setting KEY VALUE" lines.
QList<QPair<QString, QString>> sampleSettings();

// Media files with and without HTTP Range support, for the player.
void setupMediaService(FakeService &service, const SampleOptions &options);

// The video site of the trailers: the watch page of any video id ("/watch?v=<id>") shows the first
// media file of the "media" service, so the configured extractor resolves every trailer to it.
void setupVideoSiteService(FakeService &service, const SampleOptions &options);

} // namespace fakes
