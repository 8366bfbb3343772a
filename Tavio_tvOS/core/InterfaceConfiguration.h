#pragma once

#include "MirelKit/VxSizableImageURL.h"
#include "Tavio_tvOS/browse/ShowListLayout.h"
#include "Tavio_tvOS/core/Theme.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavio {

class SettingStore;

// Observable copies of the four stored interface preferences. Built once from the store; every set
// (an equal value too) first changes the value and tells its observers, then writes it back to the
// store. QML sees the raw texts: layout "fanart"/"poster", preferedImageQuality and
// showDetailFanartQuality "small"/"medium"/"big", tabBarVariant "native"/"custom"; a text that is
// no raw value is refused.
class InterfaceConfiguration : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The interface configuration is built by the root screen.")
    Q_PROPERTY(QString layout READ layoutText WRITE setLayoutText NOTIFY layoutChanged)
    Q_PROPERTY(QString preferedImageQuality READ preferedImageQualityText WRITE setPreferedImageQualityText NOTIFY
                   preferedImageQualityChanged)
    Q_PROPERTY(QString showDetailFanartQuality READ showDetailFanartQualityText WRITE setShowDetailFanartQualityText
                   NOTIFY showDetailFanartQualityChanged)
    Q_PROPERTY(QString tabBarVariant READ tabBarVariantText WRITE setTabBarVariantText NOTIFY tabBarVariantChanged)

public:
    // Reads layout, imageQuality, tabBarVariant and fanartQuality from the store, in that order.
    explicit InterfaceConfiguration(SettingStore &store, QObject *parent = nullptr);

    SettingStore &store() const { return m_store; }

    ShowListLayout layout() const { return m_layout; }
    void setLayout(ShowListLayout value);
    MirelKit::VxImageSize preferedImageQuality() const { return m_preferedImageQuality; }
    void setPreferedImageQuality(MirelKit::VxImageSize value);
    MirelKit::VxImageSize showDetailFanartQuality() const { return m_showDetailFanartQuality; }
    void setShowDetailFanartQuality(MirelKit::VxImageSize value);
    TabBarVariant tabBarVariant() const { return m_tabBarVariant; }
    void setTabBarVariant(TabBarVariant value);

    QString layoutText() const;
    void setLayoutText(const QString &raw);
    QString preferedImageQualityText() const;
    void setPreferedImageQualityText(const QString &raw);
    QString showDetailFanartQualityText() const;
    void setShowDetailFanartQualityText(const QString &raw);
    QString tabBarVariantText() const;
    void setTabBarVariantText(const QString &raw);

Q_SIGNALS:
    void layoutChanged();
    void preferedImageQualityChanged();
    void showDetailFanartQualityChanged();
    void tabBarVariantChanged();

private:
    SettingStore &m_store;
    ShowListLayout m_layout;
    MirelKit::VxImageSize m_preferedImageQuality;
    MirelKit::VxImageSize m_showDetailFanartQuality;
    TabBarVariant m_tabBarVariant;
};

// Subtitle preferences shared by the screens; it has no state of its own yet.
class SubtitlesConfiguration : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The subtitles configuration is built by the root screen.")

public:
    using QObject::QObject;
};

} // namespace tavio
