/*
 * Fakes the maker's file server with fixed replies for the device report, playlist and guide, plus
 * generated speed-test files that are sent paced.
 */
#include "tests/fakes/FakeFileServer.h"

namespace fakes {

FakeFileServer::FakeFileServer(FakeService &service) : m_service(service) {
    service.route("GET", kDevices, Reply::withBody("OK", "text/plain"));
    service.route("GET", kPlaylist,
                  Reply::withBody(R"({"channels":[{"name":"ČT1","url":"https://tv.example/ct1.m3u8"}]})"));
    service.route("GET", kEpg, Reply::withBody(R"({"programs":[]})"));
}

void FakeFileServer::serveSpeedTestFile(const QByteArray &path, qsizetype size, int bytesPerSecond, int status) {
    QByteArray data(size, Qt::Uninitialized);
    // Fills the body with the repeating alphabet, so byte 27 is 'b' and the content is predictable
    // without a file.
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char('a' + i % 26);
    Reply reply = Reply::withBody(std::move(data), "application/octet-stream", status);
    m_service.route("GET", path, reply.paced(bytesPerSecond));
}

void setupFileServer(FakeService &service, const SampleOptions &) {
    FakeFileServer server(service);
    // 10 MiB at 8 MiB per second takes about 1.25 s.
    server.serveSpeedTestFile("/speedtest/10MB.bin", 10 * 1024 * 1024, 8 * 1024 * 1024);
}

} // namespace fakes
