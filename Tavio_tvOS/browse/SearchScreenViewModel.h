#pragma once

#include "MirelKit/Vx2Service.h"
#include "MirelKit/VxShow.h"
#include "Tavio_tvOS/browse/ShowWallSearchViewModel.h"
#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/DependencyManager.h"
#include "platform/Publisher.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavio {

// The search tab: the search text, a full-text search over every kind of title, 12 titles a page,
// and the results merged without duplicates. The text goes to the catalogue at most once a second
// (the latest text of each second), never twice in a row the same; an empty text empties the
// results without a request. An answer for a text that is no longer the search text is dropped.
// Failures go to `errorSubject`, which no screen shows.
// QML: searchText (read/write), isLoading, pagesFetched, wall (the results as a wall feed).
class SearchScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The tab bar builds the search model.")
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(int pagesFetched READ pagesFetched NOTIFY pagesFetchedChanged)
    Q_PROPERTY(tavio::ShowWallSearchViewModel *wall READ wall CONSTANT)

public:
    // `throttleScheduler` times the input (tests pass virtual time).
    explicit SearchScreenViewModel(platform::Scheduler &throttleScheduler = platform::mainScheduler(),
                                   QObject *parent = nullptr);

    QString searchText() const { return m_searchText.value(); }
    void setSearchText(const QString &text);
    const QList<MirelKit::VxShow> &data() const { return m_data; }
    int pagesFetched() const { return m_pagesFetched; }
    bool isLoading() const { return m_isLoading; }
    ShowWallSearchViewModel *wall() const { return m_wall; }

    // One page of results for a text; page 1 replaces the results, later pages add to them.
    virtual void fetch(const QString &text, int page);
    // The next page of the current text (the wall's threshold card came on screen).
    void fetchNextPage() { fetch(searchText(), m_pagesFetched + 1); }

    platform::PassthroughSubject<platform::Error> errorSubject;
    platform::CancellableSet cancelables;

Q_SIGNALS:
    void searchTextChanged();
    void isLoadingChanged();
    void pagesFetchedChanged();

protected:
    // Sends the text, throttled, to fetch(text, 1); called once by the constructor.
    virtual void bind();

private:
    void received(const QString &text, int page, const QList<MirelKit::VxShow> &shows);
    void setData(const QList<MirelKit::VxShow> &data);
    void setIsLoading(bool value);

    platform::CurrentValueSubject<QString> m_searchText{QString()};
    QList<MirelKit::VxShow> m_data;
    int m_pagesFetched = 0;
    bool m_isLoading = false;
    Inject<MirelKit::Vx2Service> m_vxService;
    platform::Scheduler &m_throttleScheduler;
    ShowWallSearchViewModel *m_wall;
};

} // namespace tavio
