/*
 * Serves a title's cast list to QML as a list model, one row per entry in the order it was given.
 * Each row's texts and photo URL are read from the stored entry on demand. Only the photo depends
 * on shared state, the viewer's preferred image quality, and a change to it re-announces that one
 * role for all rows.
 */
#include "Tavio_tvOS/detail/CastsSectionModel.h"

namespace tavio {

CastsSectionModel::CastsSectionModel(QList<MirelKit::VxCast> casts, QObject *parent)
    : QAbstractListModel(parent), m_casts(std::move(casts)) {
    // Only the photo role changes with the quality. The empty check keeps index(count() - 1) from
    // becoming index(-1).
    connect(m_appState->interfaceConfiguration(), &InterfaceConfiguration::preferedImageQualityChanged, this, [this] {
        if (!m_casts.isEmpty())
            Q_EMIT dataChanged(index(0), index(count() - 1), {ThumbnailUrlRole});
    });
}

int CastsSectionModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant CastsSectionModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const MirelKit::VxCast &cast = m_casts.at(index.row());
    switch (role) {
    case NameRole:
        return cast.name().value_or(QStringLiteral("Unknown"));
    case RoleRole:
        return cast.role().value_or(QStringLiteral("Unknown"));
    case ThumbnailUrlRole:
        if (!cast.thumbnail())
            return QUrl();
        return cast.thumbnail()->getURL(m_appState->interfaceConfiguration()->preferedImageQuality()).value_or(QUrl());
    case CastNameRole: // what the cast wall searches for
        return cast.name().value_or(QString());
    }
    return {};
}

QHash<int, QByteArray> CastsSectionModel::roleNames() const {
    return {{NameRole, "name"}, {RoleRole, "role"}, {ThumbnailUrlRole, "thumbnailUrl"}, {CastNameRole, "castName"}};
}

} // namespace tavio
