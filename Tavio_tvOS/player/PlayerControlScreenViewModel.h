#pragma once

#include "Tavio_tvOS/player/PlayerControlReference.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavio {

// The player screen around any picture: holds the playback control and starts playback when the
// screen appears.
class PlayerControlScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Set once, by the screen that builds this view model.
    Q_PROPERTY(QObject *control READ controlObject WRITE setControl NOTIFY controlChanged)

public:
    // `control` implements PlayerControlProviding; QML sets it after construction.
    explicit PlayerControlScreenViewModel(QObject *control = nullptr, QObject *parent = nullptr);
    ~PlayerControlScreenViewModel() override;

    QObject *controlObject() const { return m_control.object(); }
    void setControl(QObject *control);

    // The screen appeared: play.
    Q_INVOKABLE void appear();

Q_SIGNALS:
    void controlChanged();

private:
    PlayerControlReference m_control;
};

} // namespace tavio
