#pragma once

#include "MirelKit/VxShow.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace tavio {

// The titles of one row or wall as a list model, so that lists create their cards lazily and a card
// "comes on screen" when its delegate is made. A new list that extends the current one only adds
// rows, so cards already made (and the focus on them) stay; any other change resets the model.
// Roles: show (the title for the cards), showId, title.
class ShowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Show lists come from their view models.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { ShowRole = Qt::UserRole + 1, ShowIdRole, TitleRole };

    using QAbstractListModel::QAbstractListModel;

    const QList<MirelKit::VxShow> &shows() const { return m_shows; }
    void setShows(const QList<MirelKit::VxShow> &shows);
    int count() const { return int(m_shows.size()); }
    // The id of the title at a row; empty outside the list.
    Q_INVOKABLE QString showId(int row) const;
    Q_INVOKABLE int indexOf(const QString &showId) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<MirelKit::VxShow> m_shows;
};

} // namespace tavio
