#include "Tavio_tvOS/core/Remote.h"

namespace tavio {

Remote::Intent Remote::intentOf(int key) {
    switch (key) {
    case Qt::Key_Up:
        return Up;
    case Qt::Key_Down:
        return Down;
    case Qt::Key_Left:
        return Left;
    case Qt::Key_Right:
        return Right;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        return Select;
    case Qt::Key_Escape:
    case Qt::Key_Back:
        return Menu;
    case Qt::Key_Space:
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_Play:
        return PlayPause;
    case Qt::Key_Menu:
        return ContextMenu;
    default:
        return None;
    }
}

} // namespace tavio
