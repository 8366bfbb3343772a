// libVLC's pictures on their way into the scene: into a QVideoSink at the visible size, and into the
// sink of the player screen's VideoOutput.
#include "LogCapture.h"
#include "PlayerMedia.h"
#include "PlayerScene.h"
#include "ReferencePicture.h"
#include "platform/testing/Recorder.h"
#include "tests/tools/Patience.h"

#include <QElapsedTimer>
#include <QQmlEngineExtensionPlugin>
#include <QTest>
#include <QVideoSink>

#include <memory>

Q_IMPORT_QML_PLUGIN(TavioPlugin)

using namespace tavio;
using tavio::test::kPatienceMs;

namespace {

// Counts the frames a sink gets and keeps the last one.
struct FrameCounter {
    int frames = 0;
    QVideoFrame last;
    QMetaObject::Connection connection;
    explicit FrameCounter(QVideoSink *sink) {
        connection = QObject::connect(sink, &QVideoSink::videoFrameChanged, [this](const QVideoFrame &frame) {
            ++frames;
            last = frame;
        });
    }
    ~FrameCounter() { QObject::disconnect(connection); }
};

} // namespace

class TestVlcFrames : public QObject {
    Q_OBJECT
    playertest::PlayerMedia m_media;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_media.start({"clip-5s.mp4", "clip-1080p.mp4", "clip-wide-brief.mp4"}));
        // Every decoded picture is shown, however late: on a machine busy with other tests libVLC would
        // otherwise drop most of a short 1080p clip, and these tests count pictures, not time.
        VLCInstance::setArguments({QStringLiteral("--aout=dummy"), QStringLiteral("--no-drop-late-frames"),
                                   QStringLiteral("--no-skip-frames")});
    }

    void picturesAreMadeAtMostAt8K_data() {
        QTest::addColumn<QSizeF>("visible");
        QTest::addColumn<QSize>("picture");
        QTest::newRow("odd sides round up to even") << QSizeF(319, 239) << QSize(320, 240);
        QTest::newRow("pixel aspect fraction") << QSizeF(852.6, 480) << QSize(854, 480);
        QTest::newRow("8K") << QSizeF(7680, 4320) << QSize(7680, 4320);
        QTest::newRow("8K upright") << QSizeF(4320, 7680) << QSize(4320, 7680);
        QTest::newRow("one column more") << QSizeF(7681, 4320) << QSize();
        QTest::newRow("one line more") << QSizeF(7680, 4321) << QSize();
        QTest::newRow("wide and low") << QSizeF(12800, 240) << QSize();
        QTest::newRow("16384 square") << QSizeF(16384, 16384) << QSize();
        QTest::newRow("beyond any int") << QSizeF(1e12, 100) << QSize();
        QTest::newRow("no width") << QSizeF(0, 240) << QSize();
        QTest::newRow("under a pixel") << QSizeF(320, 0.4) << QSize();
    }
    void picturesAreMadeAtMostAt8K() {
        QFETCH(QSizeF, visible);
        QFETCH(QSize, picture);
        QCOMPARE(pictureSize(visible), picture);
    }

    // A video seen larger than 8K (here through its pixel aspect) is said so once per output libVLC
    // tries, and no picture is made.
    void videoBeyond8KGivesNoPictures() {
        playertest::LogCapture log;
        QVideoSink sink;
        FrameCounter counter(&sink);
        LibVLCMediaPlayer player;
        player.setDrawable(&sink);
        platform::testing::Recorder<VLCMediaPlayer::State> states(player.observeState());
        player.setMedia(m_media.url("/clip-wide-brief.mp4"));
        player.play();
        const QString refusal = QStringLiteral("Video of 12800 x 240 is larger than 8K (7680 x 4320): not shown");
        QTRY_VERIFY_WITH_TIMEOUT(log.count(refusal) >= 1, 15000);
        // libVLC reports the end only once its decoders and outputs have drained: by then every
        // picture of the clip has had its chance to come through. The stop libVLC sends when its
        // input ends follows within milliseconds, so the end is looked for among the states passed.
        QTRY_VERIFY_WITH_TIMEOUT(states.values().contains(VLCMediaPlayer::State::ended), 20000);
        QCOMPARE(counter.frames, 0);
        QVERIFY(!player.videoFormat().isValid());
    }

    void framesReachTheSinkAtTheVisibleSize_data() {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QSize>("size");
        QTest::newRow("320x240") << "clip-5s" << QSize(320, 240);
        QTest::newRow("1080p, decoded as 1088 lines") << "clip-1080p" << QSize(1920, 1080);
    }
    void framesReachTheSinkAtTheVisibleSize() {
        QFETCH(QString, clip);
        QFETCH(QSize, size);
        const playertest::ReferencePicture reference(playertest::PlayerMedia::path(clip));
        QVERIFY(reference.isValid());
        QCOMPARE(reference.size(), size);

        QVideoSink sink;
        FrameCounter counter(&sink);
        LibVLCMediaPlayer player;
        player.setDrawable(&sink);
        player.setMedia(m_media.url(qPrintable("/" + clip + ".mp4")));
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(counter.frames >= 3, 15000);
        // Pictures keep coming through, on this thread. How fast is the benchmark's business: a loaded
        // one-core CI machine decoding 1080p under the sanitizers drops below real time.
        const int before = counter.frames;
        QTRY_VERIFY2_WITH_TIMEOUT(counter.frames - before >= 15, qPrintable(QString::number(counter.frames - before)),
                                  15000);

        QVideoFrame frame = counter.last;
        QCOMPARE(frame.size(), size);
        QCOMPARE(frame.pixelFormat(), QVideoFrameFormat::Format_YUV420P);
        const double agreement = reference.agreement(frame.toImage());
        QVERIFY2(agreement > 0.97, qPrintable(QString::number(agreement)));
    }

    void playerScreenPicturesGoToItsVideoOutput() {
        VLCPlayerScreenViewModel viewModel(m_media.url("/clip-5s.mp4"), std::nullopt, [](float, double) {});
        playertest::PlayerScene scene(&viewModel, QSize(640, 360));
        QVERIFY(scene.isLoaded());
        QVERIFY(!viewModel.control()->player()->drawable()); // made once playback is asked for
        viewModel.control()->handleInput(PlayerInput::play());
        QTRY_VERIFY_WITH_TIMEOUT(viewModel.control()->player()->drawable(), kPatienceMs);
        QVideoSink *sink = viewModel.control()->player()->drawable();
        FrameCounter counter(sink);
        QTRY_VERIFY_WITH_TIMEOUT(counter.frames >= 5, 15000);
        QCOMPARE(counter.last.size(), QSize(320, 240));
    }

    void picturesStopWithThePlayer() {
        const auto playInto = [this](QVideoSink &sink) {
            auto player = std::make_unique<LibVLCMediaPlayer>();
            player->setDrawable(&sink);
            player->setMedia(m_media.url("/clip-5s.mp4"));
            player->play();
            return player;
        };
        QVideoSink sink;
        FrameCounter counter(&sink);
        auto player = playInto(sink);
        QTRY_VERIFY_WITH_TIMEOUT(counter.frames >= 2, 15000);
        player.reset();
        const int atRelease = counter.frames;
        // A second player of the same clip shows its first pictures: the first one, had it gone on,
        // would have shown some meanwhile.
        QVideoSink other;
        FrameCounter second(&other);
        const auto next = playInto(other);
        QTRY_VERIFY_WITH_TIMEOUT(second.frames >= 3, 15000);
        QCOMPARE(counter.frames, atRelease);
    }
};

QTEST_MAIN(TestVlcFrames)
#include "tst_vlcframes.moc"
