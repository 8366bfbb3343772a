/*
 * Backs the service locator with its process-wide instance and with the stop it makes for an
 * unregistered type, and fills it from the constructor. The manager copies each service pointer
 * out of the container once, then registers those copies, so later changes to the container's
 * fields are not seen by registration.
 */
#include "Tavio_tvOS/core/DependencyManager.h"

#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/AppState.h"

#include <QMessageLogger>

namespace tavio {

Resolver &Resolver::shared() {
    // Kept to the very end of the process: its services must not be torn down after the application
    // object is gone.
    static Resolver *resolver = new Resolver;
    return *resolver;
}

void Resolver::stopMissing(const QString &key) {
    // The file name and line only label the message; fatal ends the process, which is why
    // stopMissing never returns.
    QMessageLogger("DependencyManager", 41, nullptr)
        .fatal("%s has not been added as an injectable object.", qUtf8Printable(key));
}

// appData is dereferenced here to copy the services, so it must not be null.
DependencyManager::DependencyManager(std::shared_ptr<AppState> state, std::shared_ptr<AppData> data)
    : appState(std::move(state)), appData(std::move(data)), tabBarManager(appData->tabBarManager),
      vxService(appData->vxService), tavioService(appData->tavioService), speedTest(appData->speed),
      traktManager(appData->traktManager), webshareService(appData->webshare),
      openSubtitlesService(appData->openSubtitles) {
    registerDependencies();
}

DependencyManager::~DependencyManager() = default;

void DependencyManager::registerDependencies() {
    Resolver &resolver = Resolver::shared();
    resolver.add(tabBarManager);
    resolver.add(vxService);
    resolver.add(tavioService);
    resolver.add(speedTest);
    resolver.add(traktManager);
    resolver.add(appData);
    resolver.add(appState);
    resolver.add(webshareService);
    resolver.add(openSubtitlesService);
}

} // namespace tavio
