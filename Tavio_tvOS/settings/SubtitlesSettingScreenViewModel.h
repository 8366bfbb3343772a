#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavio {

class SettingStore;

// The subtitle settings screen's model: the font size ("small", "normal", "large") and colour (a
// SubtitleColor raw text) chosen, read from the store when the screen opens and written back to it
// at each choice, so a choice outlives the screen and a restart. A text that is no choice is refused.
class SubtitlesSettingScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings tab builds the subtitle settings screen's model.")
    Q_PROPERTY(QString fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(QString fontColor READ fontColor WRITE setFontColor NOTIFY fontColorChanged)

public:
    explicit SubtitlesSettingScreenViewModel(std::shared_ptr<SettingStore> store, QObject *parent = nullptr);

    QString fontSize() const;
    void setFontSize(const QString &raw);
    QString fontColor() const;
    void setFontColor(const QString &raw);

Q_SIGNALS:
    void fontSizeChanged();
    void fontColorChanged();

private:
    std::shared_ptr<SettingStore> m_store;
};

} // namespace tavio
