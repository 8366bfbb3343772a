#include "Tavio_tvOS/core/DependencyManager.h"

#include <QMessageLogger>

namespace tavio {

Resolver &Resolver::shared() {
    static Resolver resolver;
    return resolver;
}

void Resolver::stopMissing(const QString &key) {
    QMessageLogger("DependencyManager", 41, nullptr)
        .fatal("%s has not been added as an injectable object.", qUtf8Printable(key));
}

} // namespace tavio
