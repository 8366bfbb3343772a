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
    QMessageLogger("DependencyManager", 41, nullptr)
        .fatal("%s has not been added as an injectable object.", qUtf8Printable(key));
}

DependencyManager::DependencyManager(std::shared_ptr<AppState> state, std::shared_ptr<AppData> data)
    : appState(std::move(state)), appData(std::move(data)) {
    registerDependencies();
}

DependencyManager::~DependencyManager() = default;

void DependencyManager::registerDependencies() {
    Resolver &resolver = Resolver::shared();
    resolver.add(appData->tabBarManager);
    resolver.add(appData->vxService);
    resolver.add(appData->tavioService);
    resolver.add(appData->speed);
    resolver.add(appData->traktManager);
    resolver.add(appData);
    resolver.add(appState);
    resolver.add(appData->webshare);
    resolver.add(appData->openSubtitles);
}

} // namespace tavio
