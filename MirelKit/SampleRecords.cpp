/*
 * Loads sample media records from the kit's resources and caches each name's outcome behind one
 * mutex, so a name is read and decoded at most once per process.
 */
#include "MirelKit/SampleRecords.h"

#include <QFile>
#include <QHash>
#include <QMutex>

using namespace Qt::StringLiterals;

namespace MirelKit {

std::optional<VxMedia> sampleRecord(const QString &name) {
    static QMutex mutex;
    static QHash<QString, std::optional<VxMedia>> decoded;
    const QMutexLocker lock(&mutex);
    const auto found = decoded.constFind(name);
    if (found != decoded.cend())
        return *found;
    QFile file(u":/MirelKit_MirelKit.bundle/samples/"_s + name + u".json"_s);
    std::optional<VxMedia> media;
    if (file.open(QIODevice::ReadOnly)) {
        const auto result = platform::decodeJson<VxMedia>(file.readAll());
        if (result.ok())
            media = result.value();
        else
            qCWarning(lcMirelKit).noquote()
                << "the sample" << name << "does not decode:" << result.error().description();
    }
    // Failures are cached too, so a missing or undecodable sample is not read again and warns at
    // most once.
    decoded.insert(name, media);
    return media;
}

} // namespace MirelKit
