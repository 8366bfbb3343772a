#pragma once

#include "Tavio_tvOS/player/PlayerControlReference.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavio {

// What the transport overlay drives: the playback control, seen through PlayerControlProviding.
class PlayerControlViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Set once, by the overlay that builds this view model.
    Q_PROPERTY(QObject *playerControl READ playerControlObject WRITE setPlayerControl NOTIFY playerControlChanged)

public:
    // `playerControl` implements PlayerControlProviding; QML sets it after construction.
    explicit PlayerControlViewModel(QObject *playerControl = nullptr, QObject *parent = nullptr);
    ~PlayerControlViewModel() override;

    PlayerControlProviding *playerControl() const { return m_playerControl.get(); }
    QObject *playerControlObject() const { return m_playerControl.object(); }
    void setPlayerControl(QObject *playerControl);

Q_SIGNALS:
    void playerControlChanged();

private:
    PlayerControlReference m_playerControl;
};

} // namespace tavio
