#pragma once

#include "tests/fakes/FakeService.h"
#include "tests/fakes/SampleServices.h"

#include <QByteArray>

namespace fakes {

// A fake of the maker's file server: the device usage report ("/MEDIA/ATV_Mirel/files/devices.php",
// answered "OK"), the TV playlist and programme guide, and speed-test files sent at a chosen rate.
// Requests are recorded by the FakeService.
class FakeFileServer {
public:
    static constexpr char kDevices[] = "/MEDIA/ATV_Mirel/files/devices.php";
    static constexpr char kPlaylist[] = "/MEDIA/ATV_Mirel/files/m3u8/playlist_tavio.json";
    static constexpr char kEpg[] = "/MEDIA/ATV_Mirel/files/m3u8/getEpgForProgram.php";

    explicit FakeFileServer(FakeService &service);

    // The value of the app's "fileserver" service setting.
    QUrl baseUrl() const { return m_service.baseUrl(); }

    // `size` bytes at `path`, sent at about `bytesPerSecond` (0: at once), with `status`.
    void serveSpeedTestFile(const QByteArray &path, qsizetype size, int bytesPerSecond, int status = 200);

private:
    FakeService &m_service;
};

// The sample run's file server: the report, the playlist, the guide and "/speedtest/10MB.bin" at
// about 8 MB/s.
void setupFileServer(FakeService &service, const SampleOptions &options);

} // namespace fakes
