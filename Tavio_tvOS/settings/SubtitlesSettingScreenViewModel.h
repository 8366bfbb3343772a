#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavio {

// The subtitle settings screen's model. The size and colour choices are offered but kept nowhere:
// nothing in the app reads a subtitle preference yet.
class SubtitlesSettingScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings tab builds the subtitle settings screen's model.")

public:
    using QObject::QObject;
};

} // namespace tavio
