#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavio {

// The rules of the watched marks laid over cards: a check-mark badge for a watched record, a play
// badge otherwise, and a progress bar only while the card has focus and the record is unfinished.
//   WatchedMarks.showsProgressBar(focused, record.isWatched), WatchedMarks.barValue(record.progress)
class WatchedMarks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static bool showsProgressBar(bool focused, bool watched) { return focused && !watched; }
    // The bar's fill, 0 to 1: a record's progress may be NaN (a season without episode count) or
    // above 1 (more finished episodes than the catalogue counted); the bar draws it clamped.
    Q_INVOKABLE static double barValue(double progress);
};

} // namespace tavio
