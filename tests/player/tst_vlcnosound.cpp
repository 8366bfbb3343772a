// Playback with libVLC's own choice of audio output, on a machine without a sound card (as CI runs):
// the audio output is tried once for the run and said once, and every playback plays without sound.
#include "LogCapture.h"
#include "PlayerMedia.h"
#include "RecordedPlayer.h"

#include <QTest>

using namespace tavio;

class TestVlcNoSound : public QObject {
    Q_OBJECT
    playertest::PlayerMedia m_media;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_media.start({"clip-5s.mp4"}, {})); }

    void triesTheAudioOutputOnceAndPlaysWithoutSound() {
        playertest::LogCapture log;
        if (VLCInstance::playsSound())
            QSKIP("an audio output opens on this machine");
        for (int round = 0; round < 2; ++round) {
            playertest::RecordedPlayer s(m_media.url("/clip-5s.mp4"), std::nullopt);
            s.control()->handleInput(PlayerInput::play());
            // The clip has sound; it plays on, picture and time, without it.
            QTRY_VERIFY_WITH_TIMEOUT(s.player()->hasShownPicture() && s.player()->time().numericValue() > 1500, 15000);
            s.control()->handleInput(PlayerInput::stop());
            QTRY_COMPARE_WITH_TIMEOUT(s.finishes.size(), 1, 10000);
        }
        QCOMPARE(VLCInstance::audioOutputFailures(), 1);
        QCOMPARE(log.count(QStringLiteral("No audio output could be opened: playing without sound")), 1);
    }
};

QTEST_GUILESS_MAIN(TestVlcNoSound)
#include "tst_vlcnosound.moc"
