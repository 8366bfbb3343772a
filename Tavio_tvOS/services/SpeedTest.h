#pragma once

#include "platform/Error.h"
#include "platform/Publisher.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace WSKit {
class WebshareService;
}

namespace tavio {

// What the settings tab needs of a speed test.
class SpeedTestServicing {
public:
    virtual ~SpeedTestServicing() = default;
    // The Webshare file the test downloads.
    virtual QString testFileIdent() const = 0;
    // How long the whole download may take.
    virtual std::chrono::milliseconds timeLimit() const = 0;
    // Runs one test per subscription: the rate as "12.3 Mbps".
    virtual platform::Publisher<QString> test() = 0;
    // The rate of the last finished test (Mbit/s), 0 when none ran.
    virtual double lastSpeed() const = 0;
};

// Measures how fast the device fetches a file from Webshare: asks Webshare for the link of a fixed
// public test file, downloads it once (counting the bytes as they arrive, keeping none) and turns
// bytes and elapsed time into megabits per second (1 megabit = 1,048,576 bits). A finished test
// stores its rate under "NetworkSpeed" in the user defaults; a failed one leaves it alone.
class SpeedTest : public SpeedTestServicing {
public:
    enum class SpeedTestError {
        noLinkInformation, // Webshare's answer held no http or https link
    };

    // Seconds on a monotonic clock.
    using Clock = std::function<double()>;
    static constexpr char kTestFileIdent[] = "Pv0gnYZvo6";

    // Uses the viewer's Webshare login; keeps the facade, which must outlive the test.
    explicit SpeedTest(WSKit::WebshareService &webshareService);
    // With its own clock and limit, for tests.
    SpeedTest(WSKit::WebshareService &webshareService, Clock clock, std::chrono::milliseconds timeLimit);

    QString testFileIdent() const override { return QString::fromLatin1(kTestFileIdent); }
    std::chrono::milliseconds timeLimit() const override { return m_timeLimit; }
    // Fails with Webshare's error, with noLinkInformation, with the download's transport error or
    // time-out (the limit covers connecting and the whole transfer), or with the client's status-code
    // error when the file host answers with an error status. Delivered on the main thread.
    platform::Publisher<QString> test() override;
    double lastSpeed() const override;

    // The rate for `bytes` in `elapsed` seconds; -1 × 8 / 1024 / 1024 when no time passed.
    static double rate(qint64 bytes, double elapsed);
    // "%.1f Mbps"
    static QString formatted(double rate);

private:
    WSKit::WebshareService &m_webshare;
    Clock m_clock;
    std::chrono::milliseconds m_timeLimit;
    // A test's result is stored only while its SpeedTest still exists.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

QString errorDescription(SpeedTest::SpeedTestError error);

} // namespace tavio
