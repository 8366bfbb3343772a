#pragma once

#include "MirelKit/VxFilterModel.h"
#include "MirelKit/VxShow.h"
#include "Tavio_tvOS/browse/ShowListLayout.h"
#include "Tavio_tvOS/browse/ShowsModel.h"
#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/AppState.h"
#include "Tavio_tvOS/core/DependencyManager.h"
#include "Tavio_tvOS/core/MenuItem.h"
#include "Tavio_tvOS/watch_history/WatchedQuery.h"
#include "platform/Publisher.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tavio {

// The home rows of the movies, TV shows or concerts tab: one row per category plus the watched row,
// the titles loaded so far per row, each row's page counter and paging threshold, the card layout,
// and a stream of failures. It loads a row's page when the screen says the row, or the row's
// threshold card, came on screen; the watched row holds the titles of the tab's watch records.
// A row asks for one page at a time: a second call while its page is on the way does nothing.
// The watched row shows only the answer for the latest list of ids. Each time the page comes on
// screen again, every row still without titles (after an outage, say) asks again.
//
// QML: title, type, sections (MenuItem raw values, in row order), layout ("fanart"/"poster"),
// rowModel(section), watchedHistoryResult (the tab's watch records), errorMessage/clearError(), and
// the screen's actions rowAppeared(section), cardAppeared(section, showId), pageAppeared().
class ShowListViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The tab bar builds the home rows' model.")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(int type READ typeValue CONSTANT)
    Q_PROPERTY(QVariantList sections READ sectionValues CONSTANT)
    Q_PROPERTY(QString layout READ layoutText NOTIFY layoutChanged)
    Q_PROPERTY(tavio::WatchedQuery *watchedHistoryResult READ watchedHistoryResult CONSTANT)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY presentedErrorChanged)

public:
    // Sends no request. `watchedHistoryResult`, when given, is the screen's live fetch of the tab's
    // watch records: its changes reload the watched row (it must outlive this model).
    ShowListViewModel(QString title, std::shared_ptr<AppState> appState, MirelKit::VxFilterType type,
                      WatchedQuery *watchedHistoryResult = nullptr, QObject *parent = nullptr);
    ~ShowListViewModel() override;

    QString title() const { return m_title; }
    const QList<MenuItem> &sections() const { return m_sections; }
    MirelKit::VxFilterType type() const { return m_type; }
    ShowListLayout layout() const { return m_layout; }
    const QHash<MenuItem, QString> &trasholdShowsIds() const { return m_trasholdShowsIds; }
    const QHash<MenuItem, int> &fetchedPages() const { return m_fetchedPages; }
    // A row's titles; empty for a section without a row.
    QList<MirelKit::VxShow> shows(MenuItem section) const;
    // Failures of every request, delivered on the main thread.
    platform::Publisher<platform::Error> errorPublisher() const;

    // Asks for the next page of a category row; nothing for the watched row or while the row's
    // previous page is on the way.
    virtual void fetchPage(MenuItem section);
    // Fills the watched row with the titles of these catalogue ids; an empty list empties it at once.
    // An answer for an earlier list is dropped; the same list while its answer is on the way asks
    // nothing more.
    virtual void fetchWatched(const QStringList &ids);

    // The screen's actions.
    Q_INVOKABLE void rowAppeared(int section);
    Q_INVOKABLE void cardAppeared(int section, const QString &showId);
    // The page came on screen again (its tab chosen again, a page above it closed).
    Q_INVOKABLE void pageAppeared();
    Q_INVOKABLE tavio::ShowsModel *rowModel(int section) const;
    Q_INVOKABLE void clearError();

    int typeValue() const { return int(m_type); }
    QVariantList sectionValues() const;
    QString layoutText() const;
    WatchedQuery *watchedHistoryResult() const { return m_watchedHistoryResult; }
    QString errorMessage() const { return m_presentedError ? m_presentedError->description() : QString(); }

    platform::PassthroughSubject<platform::Error> errorSubject;
    platform::CancellableSet cancelables;
    // The tab manager the tab bar hands to the home rows; kept with the screen and asked nothing.
    std::shared_ptr<TabBarViewDelegate> tabBarDelegate;

Q_SIGNALS:
    void layoutChanged();
    void presentedErrorChanged();

protected:
    // Makes `layout` follow the interface configuration; called once by the constructor.
    virtual void bindLayout();

private:
    void apply(MenuItem section, const QList<MirelKit::VxShow> &page);
    void setShows(MenuItem section, const QList<MirelKit::VxShow> &shows);
    void present(const platform::Error &error);

    QString m_title;
    QList<MenuItem> m_sections;
    Inject<AppData> m_appData;
    Inject<MirelKit::Vx2Service> m_vxService;
    QHash<MenuItem, ShowsModel *> m_data;
    ShowListLayout m_layout;
    MirelKit::VxFilterType m_type;
    std::shared_ptr<AppState> m_appState;
    QHash<MenuItem, QString> m_trasholdShowsIds;
    QHash<MenuItem, int> m_fetchedPages;
    QSet<MenuItem> m_loading;
    QStringList m_watchedIds;     // of the latest watched-row request
    quint64 m_watchedRequest = 0; // counts the watched-row requests; only the latest one's answer counts
    bool m_watchedLoading = false;
    QPointer<WatchedQuery> m_watchedHistoryResult;
    std::optional<platform::Error> m_presentedError;
};

} // namespace tavio
