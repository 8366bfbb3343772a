#pragma once

#include "tests/fakes/FakeService.h"
#include "tests/fakes/ServerThread.h"

#include <QHash>
#include <QImage>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace walk {

// What the real app runs against in the tests that drive it: the sample services on local ports
// (each on a thread of its own, streaming a two-minute clip of our own) and an environment that
// points the app at them and at folders of the test's own, on the test's X server.
class SampleRun {
public:
    // Makes the clip, starts the services and writes the configuration under `home`; false when
    // something could not be made.
    bool start(const QString &home, const QString &display);
    QProcessEnvironment environment() const { return m_environment; }

    fakes::FakeService &service(const QString &name) { return *m_services.value(name); }
    // Requests of a service whose raw path starts with `prefix`.
    QList<fakes::RecordedRequest> requests(const QString &name, const QByteArray &prefix);
    bool waitForRequest(const QString &name, const QByteArray &prefix, int timeoutMs);

private:
    bool makeClip(const QString &path) const;
    bool startServices(const QString &mediaDir);
    bool writeConfiguration(const QString &path) const;

    std::vector<std::unique_ptr<fakes::ServerThread>> m_servers;
    QHash<QString, fakes::FakeService *> m_services;
    QProcessEnvironment m_environment;
};

// The test's X server's screen, polled.
class Screen {
public:
    static QImage grab();
    // Polls until `shows` holds for a screenshot (kept as `last`), or the time is up.
    bool waitFor(const std::function<bool(const QImage &)> &shows, int timeoutMs);
    // Polls until the screen stops changing (animations over, pictures faded in), kept as `last`.
    // Still means unchanged for longer than a picture's fade-in, which a slow machine may draw in
    // few frames.
    bool waitForStill(int timeoutMs = 20000);

    QImage last;
};

} // namespace walk
