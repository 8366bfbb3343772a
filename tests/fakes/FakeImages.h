#pragma once

#include "tests/fakes/FakeService.h"
#include "tests/fakes/SampleServices.h"

#include <QSize>
#include <QString>
#include <QUrl>

#include <memory>

namespace fakes {

// A fake artwork host on a FakeService: JPEG pictures drawn on first request (a gradient and a few
// shapes whose colours follow the path, so every picture looks different) and kept. All answers can
// wait a fixed latency, as a far image host would. Thread-safe; the routes outlive this object.
class FakeImages {
public:
    explicit FakeImages(FakeService &service);

    // Serves a picture of `size` pixels at the raw path ("/fanart/1.jpg") and returns its URL; a
    // caption is written across its lower part.
    QUrl addPicture(const QByteArray &path, QSize size, const QString &caption = {});
    // Serves bytes that are no picture at all, with an image content type.
    QUrl addBrokenPicture(const QByteArray &path);
    // Every later answer waits this long.
    void setLatency(int ms);

    // The picture at `path`, as served (encoded once).
    QByteArray pictureBytes(const QByteArray &path, QSize size) const;

private:
    struct State;
    FakeService &m_service;
    std::shared_ptr<State> m_state;
};

// The sample run's artwork host: every poster, backdrop and face the sample catalogue names, the
// posters captioned with their titles.
void setupImageService(FakeService &service, const SampleOptions &options);

} // namespace fakes
