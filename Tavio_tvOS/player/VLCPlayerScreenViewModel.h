#pragma once

#include "Tavio_tvOS/player/VLCMediaPlayerControl.h"
#include "platform/Publisher.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavio {

// The full-screen player of one stream: owns the playback control, moves to the saved position the
// first time the media is seekable and playing, and reports where playback stopped exactly once.
// Main thread. The finish callback runs on a later turn of the main loop than the stop it reports,
// so it may end the presentation and delete this object at once.
class VLCPlayerScreenViewModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the title detail screen")
    Q_PROPERTY(tavio::VLCMediaPlayerControl *control READ control CONSTANT)

public:
    // Position as a fraction of the media and time in milliseconds at which playback stopped.
    using FinishCallback = std::function<void(float position, double time)>;

    VLCPlayerScreenViewModel(const QUrl &url, std::optional<float> initialProgress, FinishCallback onFinished,
                             QObject *parent = nullptr);
    // The same over a control built by the caller (tests: a fake player and virtual time).
    VLCPlayerScreenViewModel(std::unique_ptr<VLCMediaPlayerControl> control, std::optional<float> initialProgress,
                             FinishCallback onFinished, QObject *parent = nullptr);
    ~VLCPlayerScreenViewModel() override;

    VLCMediaPlayerControl *control() const { return m_control.get(); }

private:
    void bind();

    std::unique_ptr<VLCMediaPlayerControl> m_control;
    std::optional<float> m_initialProgress;
    FinishCallback m_onFinished;
    platform::CancellableSet m_cancelables;
};

} // namespace tavio
