/*
 * Holds a list of shows as a flat Qt list model and, on each new list, chooses between refreshing
 * rows in place, appending rows or resetting. setShows compares the ids of the overlapping prefix
 * to make that choice. showId and indexOf map between rows and ids for QML. data serves the three
 * named roles, and the display role gives the title.
 */
#include "Tavio_tvOS/browse/ShowsModel.h"

#include "Tavio_tvOS/views/ShowItem.h"

namespace tavio {

namespace {
// Compares only the first n ids, so both lists must hold at least n shows; setShows checks the new
// list's size before calling.
bool sameTitles(const QList<MirelKit::VxShow> &a, const QList<MirelKit::VxShow> &b, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i) {
        if (a.at(i).id() != b.at(i).id())
            return false;
    }
    return true;
}
} // namespace

void ShowsModel::setShows(const QList<MirelKit::VxShow> &shows) {
    const qsizetype old = m_shows.size();
    // Example: old [a,b], new [a,b,c] gives an insert of row 2; new [b,a] or [a] takes the reset
    // path.
    if (shows.size() >= old && sameTitles(m_shows, shows, old)) {
        if (shows.size() == old) {
            // Same ids and same size, but titles or other fields may differ, so every row is
            // reported changed; the count is unchanged, so this returns before countChanged.
            m_shows = shows;
            if (old > 0)
                Q_EMIT dataChanged(index(0), index(int(old - 1)));
            return;
        }
        // Begun before the assignment so views see the old size while the insert is announced.
        beginInsertRows({}, int(old), int(shows.size() - 1));
        m_shows = shows;
        endInsertRows();
    } else {
        beginResetModel();
        m_shows = shows;
        endResetModel();
    }
    // Sent after both an append and a reset, even a reset that keeps the size.
    Q_EMIT countChanged();
}

QString ShowsModel::showId(int row) const {
    return row >= 0 && row < m_shows.size() ? m_shows.at(row).id() : QString();
}

// Linear scan that returns the first row with that id, or -1 if none matches.
int ShowsModel::indexOf(const QString &showId) const {
    for (qsizetype i = 0; i < m_shows.size(); ++i) {
        if (m_shows.at(i).id() == showId)
            return int(i);
    }
    return -1;
}

int ShowsModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_shows.size());
}

QVariant ShowsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_shows.size())
        return {};
    const MirelKit::VxShow &show = m_shows.at(index.row());
    switch (role) {
    case ShowRole:
        return QVariant::fromValue(ShowItem(show)); // what the cards show and open
    case ShowIdRole:
        return show.id();
    case TitleRole:
    // The display role falls through to the title.
    case Qt::DisplayRole:
        return show.title();
    }
    return {};
}

QHash<int, QByteArray> ShowsModel::roleNames() const {
    return {{ShowRole, "show"}, {ShowIdRole, "showId"}, {TitleRole, "title"}};
}

} // namespace tavio
