// The player screen on a real display: libVLC's picture drawn by the VideoOutput, fitted and
// letterboxed, with the colours of the clip.
#include "PlayerMedia.h"
#include "PlayerScene.h"
#include "ReferencePicture.h"
#include "tests/tools/Patience.h"

#include <QQmlEngineExtensionPlugin>
#include <QTest>
#include <QVideoSink>

Q_IMPORT_QML_PLUGIN(TavioPlugin)

using namespace tavio;
using tavio::test::kPatienceMs;

class TestVlcVideoOutput : public QObject {
    Q_OBJECT
    playertest::PlayerMedia m_media;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_media.start()); }

    void pictureIsDrawnFittedInTheScreen() {
        // The long clip, so that a slow machine dropping late pictures still sees it playing when the
        // screen is compared (a 5 s clip could end first, and the screen with it).
        const playertest::ReferencePicture reference(playertest::PlayerMedia::path(QStringLiteral("clip-10min")));
        QVERIFY(reference.isValid());
        VLCPlayerScreenViewModel viewModel(m_media.url("/clip-10min.mp4"), std::nullopt, [](float, double) {});
        playertest::PlayerScene scene(&viewModel, QSize(1280, 720));
        QVERIFY(scene.isLoaded());
        scene.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&scene.window(), kPatienceMs));

        QTRY_VERIFY_WITH_TIMEOUT(viewModel.control()->player()->drawable(), 10000); // once playback is asked for
        int frames = 0;
        connect(viewModel.control()->player()->drawable(), &QVideoSink::videoFrameChanged, this, [&] { ++frames; });
        viewModel.control()->handleInput(PlayerInput::play());
        QTRY_VERIFY_WITH_TIMEOUT(frames >= 10, 15000);

        // 4:3 in 16:9: 960x720 in the middle, black on both sides. The transport overlay, up for a while
        // after playback starts, covers the lower part: the upper half is compared.
        const QRect picture(160, 0, 960, 720);
        const QRect upperHalf(0, 0, 1280, 360);
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT(
            (shot = scene.window().grabWindow(), reference.agreement(shot, picture, upperHalf) > 0.95), 10000);
        if (const QString dir = qEnvironmentVariable("TAVIO_SCREENSHOT_DIR"); !dir.isEmpty())
            shot.save(dir + QStringLiteral("/player-screen.png")); // to look at when the screen changes
        QCOMPARE(shot.size(), QSize(1280, 720));
        for (const QPoint p : {QPoint(40, 360), QPoint(1240, 360), QPoint(150, 10)})
            QCOMPARE(QColor(shot.pixel(p)), QColor(Qt::black));
    }
};

QTEST_MAIN(TestVlcVideoOutput)
#include "tst_vlcvideooutput.moc"
