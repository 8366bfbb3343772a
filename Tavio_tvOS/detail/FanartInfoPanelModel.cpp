/*
 * Exposes one title's header texts and artwork URLs to QML, computing each on read from the stored
 * show and the shared image-quality settings. A change to either quality setting re-announces both
 * URLs together.
 */
#include "Tavio_tvOS/detail/FanartInfoPanelModel.h"

#include <QVariantMap>

#include <algorithm>

namespace tavio {

FanartInfoPanelModel::FanartInfoPanelModel(MirelKit::VxShow show, QObject *parent)
    : QObject(parent), m_show(std::move(show)),
      m_trailer(new TrailerLookup(m_show.trailer(), platform::YouTubeClient::shared(), this)) {
    InterfaceConfiguration *configuration = m_appState->interfaceConfiguration();
    // Both URLs are announced on either quality change, since they share one signal.
    connect(configuration, &InterfaceConfiguration::showDetailFanartQualityChanged, this,
            &FanartInfoPanelModel::imagesChanged);
    connect(configuration, &InterfaceConfiguration::preferedImageQualityChanged, this,
            &FanartInfoPanelModel::imagesChanged);
}

QUrl FanartInfoPanelModel::fanartUrl() const {
    const auto fanart = m_show.fanart();
    if (!fanart)
        return {};
    return fanart->getURL(m_appState->interfaceConfiguration()->showDetailFanartQuality()).value_or(QUrl());
}

QUrl FanartInfoPanelModel::logoUrl() const {
    return m_show.logo().getURL(m_appState->interfaceConfiguration()->preferedImageQuality()).value_or(QUrl());
}

QString FanartInfoPanelModel::yearLine() const {
    // Missing parts stay empty around the separator: year "2019" without a duration gives "2019 -
    // ".
    return m_show.yearDescription().value_or(QString()) + QStringLiteral(" - ") +
           m_show.durationDescription().value_or(QString());
}

QVariantList FanartInfoPanelModel::ratings() const {
    QVariantList rows;
    if (!m_show.ratings())
        return rows;
    const auto ratings = m_show.ratings()->ratings();
    // Rows come out in sorted key order, so the panel's order does not depend on the map's.
    QStringList keys = ratings.keys();
    std::sort(keys.begin(), keys.end());
    for (const QString &key : keys)
        rows.append(
            QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("value"), ratings.value(key).percentage()}});
    return rows;
}

} // namespace tavio
