#include "Tavio_tvOS/player/VLCPlayerScreenViewModel.h"

#include "Tavio_tvOS/player/PlayerLogging.h"
#include "Tavio_tvOS/player/PrintedNumber.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

namespace tavio {

using platform::Publisher;

namespace {

void reportFinish(const VLCPlayerScreenViewModel::FinishCallback &onFinished, float position, double time) {
    if (onFinished)
        onFinished(position, time);
    qCInfo(lcPlayer).noquote() << QStringLiteral("[Player] Finished with position: ") + printedNumber(position) +
                                      QStringLiteral("\n time: ") + printedNumber(time);
}

} // namespace

VLCPlayerScreenViewModel::VLCPlayerScreenViewModel(const QUrl &url, std::optional<float> initialProgress,
                                                   FinishCallback onFinished, FailureCallback onFailed, QObject *parent)
    : VLCPlayerScreenViewModel(std::make_unique<VLCMediaPlayerControl>(url), initialProgress, std::move(onFinished),
                               std::move(onFailed), parent) {}

VLCPlayerScreenViewModel::VLCPlayerScreenViewModel(std::unique_ptr<VLCMediaPlayerControl> control,
                                                   std::optional<float> initialProgress, FinishCallback onFinished,
                                                   FailureCallback onFailed, QObject *parent)
    : QObject(parent), m_control(std::move(control)), m_initialProgress(initialProgress),
      m_onFinished(std::move(onFinished)), m_onFailed(std::move(onFailed)),
      m_screenSaver(QStringLiteral("Playing a video"), lcPlayer()) {
    bind();
    // An orderly quit (a signal, the window closed) ends the playback as Menu would, before the
    // history is closed.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &VLCPlayerScreenViewModel::finishNow);
    qCInfo(lcPlayer).noquote() << "[VLC-PLAYER] Init";
}

VLCPlayerScreenViewModel::~VLCPlayerScreenViewModel() {
    m_cancelables.clear();
    qCInfo(lcPlayer).noquote() << "[[VLC-PLAYER]] Deinit";
}

void VLCPlayerScreenViewModel::finishNow() {
    if (m_finishSeen) {
        // A stop already taken but not yet told: told now, once.
        if (const auto tell = m_pendingFinish ? std::exchange(*m_pendingFinish, {}) : std::function<void()>())
            tell();
        return;
    }
    m_finishSeen = true;
    m_cancelables.clear(); // the stop below reports nothing more
    m_screenSaver.setHeld(false);
    VLCMediaPlayer *player = m_control->player();
    const bool played = player->hasShownPicture();
    const float position = player->position();
    const double time = player->time().numericValue();
    player->stop();
    // Last: the caller may end the presentation and this object with it.
    if (played)
        reportFinish(FinishCallback(m_onFinished), position, time);
}

void VLCPlayerScreenViewModel::bind() {
    QPointer<VLCPlayerScreenViewModel> weak(this);

    // The screen stays on while the player plays (buffering included), not while it pauses or stops.
    m_control->isPlayingPublisher()
        .sink([weak](bool playing) {
            if (weak)
                weak->m_screenSaver.setHeld(playing);
        })
        .store(m_cancelables);

    // Finish: the first stop after the one the player starts in; never the end of the media. Only a
    // playback that showed a picture has a position to report: anything else would overwrite a resume
    // point with where a failed play never was (0, or the end after a playlist).
    m_control->statePublisher()
        .filter([](PlayerState state) { return state == PlayerState::stopped; })
        .dropFirst()
        .flatMap([weak](PlayerState) -> Publisher<std::tuple<float, double>> {
            if (!weak)
                return platform::Empty<std::tuple<float, double>>();
            return platform::combineLatest(weak->m_control->positionPublisher(),
                                           weak->m_control->timeMillisecondsPublisher());
        })
        .first()
        .sink([weak](const std::tuple<float, double> &stoppedAt) {
            // Here we are inside the player's own state change. Position and time are taken now; the
            // caller hears of them on a later turn of the main loop, where it may end the presentation
            // and delete this view model safely. The report is delivered even if that happened first.
            if (!weak)
                return;
            weak->m_finishSeen = true;
            const VLCMediaPlayer *player = weak->m_control->player();
            platform::Scheduler &main = weak->m_control->scheduler();
            if (!player->hasShownPicture()) {
                const std::optional<PlaybackFailure> failure = player->failure();
                main.schedule([onFailed = weak->m_onFailed, failure] {
                    if (!failure) {
                        qCInfo(lcPlayer).noquote() << "[Player] Stopped before its first picture: nothing to save";
                        return;
                    }
                    qCWarning(lcPlayer).noquote() << "[Player] Failed:" << failure->description();
                    if (onFailed)
                        onFailed(*failure);
                });
                return;
            }
            const float position = std::get<0>(stoppedAt);
            const double time = std::get<1>(stoppedAt);
            // Told on the next turn, or at once by finishNow() if the app quits before that turn.
            auto pending = std::make_shared<std::function<void()>>(
                [onFinished = weak->m_onFinished, position, time] { reportFinish(onFinished, position, time); });
            weak->m_pendingFinish = pending;
            main.schedule([pending] {
                if (const auto tell = std::exchange(*pending, {}))
                    tell();
            });
        })
        .store(m_cancelables);

    // Start: the saved position, once, the first moment the media can be sought and is playing.
    platform::combineLatest(m_control->isSeekablePublisher(), m_control->statePublisher())
        .filter([](const std::tuple<bool, PlayerState> &latest) {
            return std::get<0>(latest) && std::get<1>(latest) == PlayerState::playing;
        })
        .first()
        .receiveOn(m_control->scheduler())
        .sink([weak](const std::tuple<bool, PlayerState> &) {
            if (!weak || !weak->m_initialProgress)
                return;
            qCInfo(lcPlayer).noquote() << QStringLiteral("Load position ") + printedNumber(*weak->m_initialProgress);
            weak->m_control->player()->setPosition(*weak->m_initialProgress);
        })
        .store(m_cancelables);
}

} // namespace tavio
