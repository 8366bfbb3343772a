/*
 * Serves generated JPEG pictures on a FakeService. An addPicture route draws its image from the
 * path's SHA-1 on the first request, caches the bytes by path in the shared State, and delays
 * every answer by the current latency. pictureBytes reads and fills the same cache, so each path
 * is drawn only once. addBrokenPicture serves a body that is not an image, with the same latency.
 */
#include "tests/fakes/FakeImages.h"

#include "tests/fakes/SampleCatalogue.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>

#include <algorithm>

namespace fakes {

struct FakeImages::State {
    QMutex mutex;
    int latencyMs = 0;
    QHash<QByteArray, QByteArray> encoded;
};

namespace {

// Colours and circle positions come from bytes of the path's SHA-1 digest, so the same path always
// gives the same picture. hue maps a byte from 0..255 to 0..359; for example, 128 gives 180.
QByteArray drawPicture(const QByteArray &path, QSize size, const QString &caption = {}) {
    const QByteArray digest = QCryptographicHash::hash(path, QCryptographicHash::Sha1);
    auto hue = [&digest](int i) { return int(quint8(digest.at(i))) * 359 / 255; };
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor::fromHsv(hue(0), 160, 200));
    gradient.setColorAt(1, QColor::fromHsv(hue(1), 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        // For a 300-pixel-high picture the circle diameters are 100, 75, 60 and 50. Positions are
        // scaled by the size minus d, so each circle stays inside the picture.
        const int d = size.height() / (3 + i);
        const int x = int(quint8(digest.at(2 + i))) * (size.width() - d) / 255;
        const int y = int(quint8(digest.at(6 + i))) * (size.height() - d) / 255;
        painter.setBrush(QColor::fromHsv(hue(10 + i), 120, 240, 170));
        painter.drawEllipse(x, y, d, d);
    }
    if (!caption.isEmpty()) {
        // A dark band with the title, as title art has it; the font shrinks to fit the width.
        const QRect band(0, size.height() * 3 / 5, size.width(), size.height() / 4);
        painter.fillRect(band, QColor(0, 0, 0, 120));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setPixelSize(std::max(10, band.height() / 3));
        const QRect inner = band.adjusted(band.height() / 5, 0, -band.height() / 5, 0);
        // Shrinks the font by 2 while the caption is wider than twice the inner width, since word
        // wrap can use two lines. On a 300-pixel picture the band is 75 pixels high and the font
        // starts at 25 pixels.
        while (font.pixelSize() > 10 && QFontMetrics(font).horizontalAdvance(caption) > inner.width() * 2)
            font.setPixelSize(font.pixelSize() - 2);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(inner, Qt::AlignCenter | Qt::TextWordWrap, caption);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Saved as JPEG at quality 85, matching the image/jpeg type the routes send.
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

} // namespace

FakeImages::FakeImages(FakeService &service) : m_service(service), m_state(std::make_shared<State>()) {}

QByteArray FakeImages::pictureBytes(const QByteArray &path, QSize size) const {
    QMutexLocker lock(&m_state->mutex);
    auto it = m_state->encoded.find(path);
    if (it == m_state->encoded.end())
        it = m_state->encoded.insert(path, drawPicture(path, size));
    return *it;
}

QUrl FakeImages::addPicture(const QByteArray &path, QSize size, const QString &caption) {
    m_service.route("GET", path, [state = m_state, path, size, caption](const RecordedRequest &) {
        QMutexLocker lock(&state->mutex);
        auto it = state->encoded.find(path);
        if (it == state->encoded.end())
            it = state->encoded.insert(path, drawPicture(path, size, caption));
        // Latency is read on each request, so setLatency also affects pictures that were already
        // added.
        return Reply::withBody(*it, "image/jpeg").delayed(state->latencyMs);
    });
    return m_service.url(QString::fromLatin1(path));
}

QUrl FakeImages::addBrokenPicture(const QByteArray &path) {
    m_service.route("GET", path, [state = m_state](const RecordedRequest &) {
        QMutexLocker lock(&state->mutex);
        return Reply::withBody("this is not a picture", "image/jpeg").delayed(state->latencyMs);
    });
    return m_service.url(QString::fromLatin1(path));
}

void FakeImages::setLatency(int ms) {
    QMutexLocker lock(&m_state->mutex);
    m_state->latencyMs = ms;
}

void setupImageService(FakeService &service, const SampleOptions &) {
    FakeImages images(service);
    for (const SampleArtwork &picture : sampleCatalogue(service.baseUrl()).artwork)
        images.addPicture(picture.path, picture.size, picture.caption);
}

} // namespace fakes
