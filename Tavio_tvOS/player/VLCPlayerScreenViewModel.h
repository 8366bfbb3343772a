#pragma once

#include "Tavio_tvOS/player/VLCMediaPlayerControl.h"
#include "platform/Publisher.h"
#include "platform/ScreenSaverInhibitor.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavio {

// The full-screen player of one stream: owns the playback control, moves to the saved position the
// first time the media is seekable and playing, and reports where playback stopped exactly once:
// where it stopped when a picture was shown, or why it failed when none was (a play that never ran
// reports no position; stopped by the viewer before its first picture, it reports nothing). The
// screen stays on while the player plays, and may sleep again once it pauses, stops or goes. The
// stream's link may come after the screen is built (setUrl). Main thread. The callbacks run on a
// later turn of the main loop than the stop they report, so they may end the presentation and
// delete this object at once.
class VLCPlayerScreenViewModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the title detail screen")
    Q_PROPERTY(tavio::VLCMediaPlayerControl *control READ control CONSTANT)

public:
    // Position as a fraction of the media and time in milliseconds at which playback stopped.
    using FinishCallback = std::function<void(float position, double time)>;
    using FailureCallback = std::function<void(const PlaybackFailure &failure)>;

    // An empty `url` builds the screen ahead of its link, which setUrl() hands over.
    VLCPlayerScreenViewModel(const QUrl &url, std::optional<float> initialProgress, FinishCallback onFinished,
                             FailureCallback onFailed = {}, QObject *parent = nullptr);
    // The same over a control built by the caller (tests: a fake player and virtual time).
    VLCPlayerScreenViewModel(std::unique_ptr<VLCMediaPlayerControl> control, std::optional<float> initialProgress,
                             FinishCallback onFinished, FailureCallback onFailed = {}, QObject *parent = nullptr);
    ~VLCPlayerScreenViewModel() override;

    VLCMediaPlayerControl *control() const { return m_control.get(); }
    // The stream's link, for a screen built before it came; once.
    void setUrl(const QUrl &url) { m_control->setUrl(url); }
    // Ends the playback now, for a quit: reports where it is (or a stop not yet told) before
    // returning, as the main loop will not turn again, then stops the player. Runs on the
    // application's aboutToQuit; nothing after the one report.
    void finishNow();

private:
    void bind();

    std::unique_ptr<VLCMediaPlayerControl> m_control;
    std::optional<float> m_initialProgress;
    FinishCallback m_onFinished;
    FailureCallback m_onFailed;
    platform::CancellableSet m_cancelables;
    bool m_finishSeen = false;                              // the one stop to report has come
    std::shared_ptr<std::function<void()>> m_pendingFinish; // its report, until it is told
    platform::ScreenSaverInhibitor m_screenSaver;
};

} // namespace tavio
