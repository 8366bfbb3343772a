#pragma once

#include <QString>

namespace MirelKit {

// A file size in bytes, with binary multiples (1 KiB = 1024 bytes).
class Units {
public:
    explicit Units(qint64 bytes) : m_bytes(bytes) {}

    qint64 bytes() const { return m_bytes; }
    double kilobytes() const { return double(m_bytes) * (1.0 / 1024); }
    double megabytes() const { return double(m_bytes) * (1.0 / 1024) * (1.0 / 1024); }
    double gigabytes() const { return double(m_bytes) * (1.0 / 1024) * (1.0 / 1024) * (1.0 / 1024); }

    // "1023 bytes", "2 KiB", "1024 MiB", "1.4 GiB"
    QString getReadableUnit() const;

private:
    qint64 m_bytes;
};

} // namespace MirelKit
