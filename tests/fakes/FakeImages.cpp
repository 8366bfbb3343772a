#include "tests/fakes/FakeImages.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>

namespace fakes {

struct FakeImages::State {
    QMutex mutex;
    int latencyMs = 0;
    QHash<QByteArray, QByteArray> encoded;
};

namespace {

QByteArray drawPicture(const QByteArray &path, QSize size) {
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
        const int d = size.height() / (3 + i);
        const int x = int(quint8(digest.at(2 + i))) * (size.width() - d) / 255;
        const int y = int(quint8(digest.at(6 + i))) * (size.height() - d) / 255;
        painter.setBrush(QColor::fromHsv(hue(10 + i), 120, 240, 170));
        painter.drawEllipse(x, y, d, d);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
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

QUrl FakeImages::addPicture(const QByteArray &path, QSize size) {
    m_service.route("GET", path, [state = m_state, path, size](const RecordedRequest &) {
        QMutexLocker lock(&state->mutex);
        auto it = state->encoded.find(path);
        if (it == state->encoded.end())
            it = state->encoded.insert(path, drawPicture(path, size));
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
    for (int n = 1; n <= kSamplePictures; ++n) {
        images.addPicture("/fanart/" + QByteArray::number(n) + ".jpg", QSize(1280, 720));
        images.addPicture("/poster/" + QByteArray::number(n) + ".jpg", QSize(500, 750));
    }
}

} // namespace fakes
