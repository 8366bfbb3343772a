/*
 * Formats a byte count for people, choosing the largest binary unit it reaches.
 */
#include "MirelKit/Units.h"

#include "MirelKit/NumberFormat.h"

namespace MirelKit {

QString Units::getReadableUnit() const {
    if (m_bytes < 1024)
        return QString::number(m_bytes) + QStringLiteral(" bytes");
    // KiB and MiB round to whole numbers: 1536 bytes is 1.5 KiB, printed as "2 KiB".
    if (m_bytes < 1024 * 1024)
        return formatFixed(kilobytes(), 0) + QStringLiteral(" KiB");
    if (m_bytes < 1024 * 1024 * 1024)
        return formatFixed(megabytes(), 0) + QStringLiteral(" MiB");
    return formatFixed(gigabytes(), 1) + QStringLiteral(" GiB");
}

} // namespace MirelKit
