#pragma once

namespace tavio {

// The app's settings of the moment as one object that its holders share (by pointer, never by copy):
// whether adult titles are hidden. Nothing makes or reads one today.
class CurrentAppSettings {
public:
    explicit CurrentAppSettings(bool disableAdult = false) : isDisableAdult(disableAdult) {}
    CurrentAppSettings(const CurrentAppSettings &) = delete;
    CurrentAppSettings &operator=(const CurrentAppSettings &) = delete;

    bool isDisableAdult;
};

} // namespace tavio
