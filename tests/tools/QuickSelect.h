#pragma once
// Select (or any key) as a viewer's quick click however busy the machine: its press and release reach
// the window in one turn of the event loop. QTest::keyClick runs the event loop between them, which a
// loaded machine can stretch past the long-press time, and a card or an episode then opens its menu
// instead of acting on the click.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

namespace tavio::test {

inline void quickClick(QWindow *window, Qt::Key key) {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
    }
}

} // namespace tavio::test
