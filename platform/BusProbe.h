#pragma once

#include <QString>

#include <chrono>

namespace platform {

// What a bus did when it was probed.
enum class BusAnswer {
    answered, // it let us in as it would let libdbus in, and answered the Hello in time
    refused,  // nothing takes a connection there, or the bus turned it away (closed it, rejected every login)
    unusable, // it took the connection but gave no answer a bus gives, in time: a stopped or hung bus
              // daemon, or a peer that does not speak the protocol; whoever connects to it hangs
    unprobed, // an address of a kind not probed here (only unix: and tcp: ones are)
};

// How long a bus is given to answer a probe. A bus daemon answers in milliseconds.
inline constexpr std::chrono::milliseconds kBusAnswerWait{2000};

// Connects to the bus at `address` (one or more addresses separated by ';', tried in order as
// libdbus does), logs in with the mechanisms libdbus offers, in its order, and says Hello; every step,
// a tcp: host's lookup included, within `bound`, and an answer longer than a bus sends is no answer.
// The caller waits up to `bound`: never call it on the GUI thread. A bus that takes connections but
// never answers, or answers nonsense, holds whoever connects to it through libdbus or GDBus (QtDBus's
// own thread among them), so an address goes to them only once it answered here.
BusAnswer probeBus(const QString &address, std::chrono::milliseconds bound = kBusAnswerWait);

} // namespace platform
