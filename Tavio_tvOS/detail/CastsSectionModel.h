#pragma once

#include "MirelKit/VxCast.h"
#include "Tavio_tvOS/core/AppState.h"
#include "Tavio_tvOS/core/DependencyManager.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace tavio {

// The cast row of a title page: one card per cast or crew member, in catalogue order. A missing
// name or role reads "Unknown" (an empty one stays empty); the photo follows the viewer's image
// quality and is empty when none can be sized (the card shows the person placeholder).
class CastsSectionModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the title page")
    Q_PROPERTY(int count READ count CONSTANT)

public:
    enum Role { NameRole = Qt::UserRole + 1, RoleRole, ThumbnailUrlRole, CastNameRole };

    explicit CastsSectionModel(QList<MirelKit::VxCast> casts, QObject *parent = nullptr);

    int count() const { return int(m_casts.size()); }
    const QList<MirelKit::VxCast> &casts() const { return m_casts; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    Inject<AppState> m_appState;
    const QList<MirelKit::VxCast> m_casts;
};

} // namespace tavio
