#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

namespace playertest {

// Two pictures ffmpeg decoded from a clip (frames 0 and 50). Where both agree over a small
// neighbourhood the test pattern stands still, so any picture of the clip must show the same colour
// there, whatever frame it is.
class ReferencePicture {
public:
    explicit ReferencePicture(const QString &clipPathWithoutExtension)
        : m_a(QImage(clipPathWithoutExtension + QStringLiteral("-frame0.png")).convertToFormat(QImage::Format_RGB32)),
          m_b(QImage(clipPathWithoutExtension + QStringLiteral("-frame50.png")).convertToFormat(QImage::Format_RGB32)) {
        if (m_a.isNull() || m_a.size() != m_b.size())
            return;
        const int step = qMax(4, m_a.width() / 40);
        for (int y = 3; y < m_a.height() - 3; y += step)
            for (int x = 3; x < m_a.width() - 3; x += step)
                if (isStill(x, y))
                    m_points.append(QPoint(x, y));
    }

    bool isValid() const { return m_points.size() > 20; }
    QSize size() const { return m_a.size(); }

    // Share of the still points that `picture` shows in the same colour, the reference scaled into `where`.
    // With `within`, only the points that land there count (the rest may be covered by something else).
    double agreement(const QImage &picture, QRect where = QRect(), QRect within = QRect()) const {
        const QImage image = picture.convertToFormat(QImage::Format_RGB32);
        if (where.isNull())
            where = image.rect();
        int agreeing = 0;
        int counted = 0;
        for (const QPoint &p : m_points) {
            const int x = where.x() + int((p.x() + 0.5) * where.width() / m_a.width());
            const int y = where.y() + int((p.y() + 0.5) * where.height() / m_a.height());
            if (!within.isNull() && !within.contains(x, y))
                continue;
            ++counted;
            if (image.rect().contains(x, y) && close(image.pixel(x, y), m_a.pixel(p), 48))
                ++agreeing;
        }
        return counted == 0 ? 0 : double(agreeing) / counted;
    }

private:
    static bool close(QRgb a, QRgb b, int tolerance) {
        return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
               qAbs(qBlue(a) - qBlue(b)) <= tolerance;
    }
    bool isStill(int x, int y) const {
        const QRgb centre = m_a.pixel(x, y);
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (!close(m_a.pixel(x + dx, y + dy), centre, 6) || !close(m_b.pixel(x + dx, y + dy), centre, 6))
                    return false;
        return true;
    }

    QImage m_a;
    QImage m_b;
    QList<QPoint> m_points;
};

} // namespace playertest
