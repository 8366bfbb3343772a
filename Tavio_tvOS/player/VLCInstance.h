#pragma once

#include <QStringList>

struct libvlc_instance_t;

namespace tavio {

// The run's one libVLC instance. Making it loads libVLC's plugins and tries the audio output once
// (a few milliseconds of silence): with no sound card, libVLC would otherwise ask for an audio output
// at every block of sound for the whole playback. Without one, every playback plays without sound,
// and that is said once. prepare() makes the instance on a worker thread (the app does it at idle,
// once home is shown); get() waits for a preparation that runs, or makes the instance itself. The
// instance is never released: releasing unloads the plugins, and making it again costs a start.
class VLCInstance {
public:
    // Extra libVLC arguments (tests: "--aout=dummy"); they count when given before the instance is made.
    static void setArguments(const QStringList &arguments);
    // Starts making the instance on a worker thread, unless it is made or being made.
    static void prepare();
    // The instance (null when libVLC could not start). Any thread.
    static libvlc_instance_t *get();
    // Whether media play with sound: false when the audio output could not be opened.
    static bool playsSound();
    // How often libVLC failed to open an audio output in this run.
    static int audioOutputFailures();
};

} // namespace tavio
