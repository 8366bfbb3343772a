#pragma once

#include "Tavio_tvOS/player/VLCPlayerScreenViewModel.h"
#include "platform/testing/Recorder.h"

#include <QList>
#include <QUrl>

#include <memory>
#include <optional>

namespace playertest {

// One finish report of the player screen.
struct Finish {
    float position;
    double time;
};

// A player screen view model over real libVLC that records its finish and failure reports and its
// states.
struct RecordedPlayer {
    QList<Finish> finishes;
    QList<tavio::PlaybackFailure> failures;
    std::unique_ptr<tavio::VLCPlayerScreenViewModel> viewModel;
    std::unique_ptr<platform::testing::Recorder<tavio::PlayerState>> states;

    RecordedPlayer(const QUrl &url, std::optional<float> progress) {
        viewModel = std::make_unique<tavio::VLCPlayerScreenViewModel>(
            url, progress,
            [this](float position, double time) {
                finishes.append({position, time});
            },
            [this](const tavio::PlaybackFailure &failure) { failures.append(failure); });
        states = std::make_unique<platform::testing::Recorder<tavio::PlayerState>>(control()->statePublisher());
    }
    tavio::VLCMediaPlayerControl *control() const { return viewModel->control(); }
    tavio::VLCMediaPlayer *player() const { return control()->player(); }
    bool statesInclude(tavio::PlayerState state) const { return states->values().contains(state); }
};

} // namespace playertest
