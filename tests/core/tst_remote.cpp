// The remote's keys and the intents screens act on.
#include "Tavio_tvOS/core/Remote.h"

#include <QTest>

using tavio::Remote;

class TestRemote : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mapsKeysToIntents_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Remote::Intent>("intent");
        QTest::newRow("up") << int(Qt::Key_Up) << Remote::Up;
        QTest::newRow("down") << int(Qt::Key_Down) << Remote::Down;
        QTest::newRow("left") << int(Qt::Key_Left) << Remote::Left;
        QTest::newRow("right") << int(Qt::Key_Right) << Remote::Right;
        QTest::newRow("return") << int(Qt::Key_Return) << Remote::Select;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << Remote::Select;
        QTest::newRow("remote select") << int(Qt::Key_Select) << Remote::Select;
        QTest::newRow("escape is menu") << int(Qt::Key_Escape) << Remote::Menu;
        QTest::newRow("back is menu") << int(Qt::Key_Back) << Remote::Menu;
        QTest::newRow("space") << int(Qt::Key_Space) << Remote::PlayPause;
        QTest::newRow("media play") << int(Qt::Key_MediaPlay) << Remote::PlayPause;
        QTest::newRow("media toggle") << int(Qt::Key_MediaTogglePlayPause) << Remote::PlayPause;
        QTest::newRow("keyboard menu key") << int(Qt::Key_Menu) << Remote::ContextMenu;
        QTest::newRow("a letter means nothing") << int(Qt::Key_A) << Remote::None;
        QTest::newRow("tab means nothing") << int(Qt::Key_Tab) << Remote::None;
    }
    void mapsKeysToIntents() {
        QFETCH(int, key);
        QFETCH(Remote::Intent, intent);
        QCOMPARE(Remote::intentOf(key), intent);
    }
};

QTEST_GUILESS_MAIN(TestRemote)
#include "tst_remote.moc"
