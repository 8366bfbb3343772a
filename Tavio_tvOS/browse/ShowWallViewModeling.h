#pragma once

#include "MirelKit/VxShow.h"
#include "Tavio_tvOS/browse/ShowsModel.h"
#include "Tavio_tvOS/core/AppState.h"
#include "Tavio_tvOS/core/DependencyManager.h"
#include "platform/Error.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavio {

// A feed of the show wall: a heading, the titles so far, the title whose card asks for the next
// page when it comes on screen, a failure to show, and whether a page is loading. The wall screen
// takes any of them: the "Show all" wall of a home row, the search results and a cast member's wall.
// QML: title, shows (the list model), isLoading, errorMessage; cellAppeared(id), clearError();
// interfaceConfiguration, the shared one whose layout the wall draws and switches.
class ShowWallViewModeling : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Wall feeds are built by their screens' owners.")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(tavio::ShowsModel *shows READ shows CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)
    Q_PROPERTY(tavio::InterfaceConfiguration *interfaceConfiguration READ interfaceConfiguration CONSTANT)

public:
    explicit ShowWallViewModeling(QObject *parent = nullptr);

    // Empty: no heading.
    virtual QString title() const = 0;
    const QList<MirelKit::VxShow> &data() const { return m_shows->shows(); }
    ShowsModel *shows() const { return m_shows; }
    // None: no further page is asked for.
    const std::optional<QString> &trashHoldShowId() const { return m_trashHoldShowId; }
    const std::optional<platform::Error> &error() const { return m_error; }
    void setError(std::optional<platform::Error> error);
    QString errorMessage() const { return m_error ? m_error->description() : QString(); }
    bool isLoading() const { return m_isLoading; }
    InterfaceConfiguration *interfaceConfiguration() const { return m_appState->interfaceConfiguration(); }

    Q_INVOKABLE virtual void fetchNextShows() = 0;

    // The wall's action for a card that came on screen: the threshold title's card asks for the
    // next page, each time it comes on screen.
    Q_INVOKABLE void cellAppeared(const QString &showId);
    // The viewer dismissed the failure.
    Q_INVOKABLE void clearError() { setError(std::nullopt); }

    // The threshold after a page arrived: the 11th title from the end of a page of more than 10,
    // else the one before.
    static std::optional<QString> thresholdAfter(const QList<MirelKit::VxShow> &page,
                                                 const std::optional<QString> &previous);
    // The list with each title only at its first place (titles are the same by id).
    static QList<MirelKit::VxShow> mergedWithoutDuplicates(const QList<MirelKit::VxShow> &shows);

Q_SIGNALS:
    void isLoadingChanged();
    void errorChanged();

protected:
    void setData(const QList<MirelKit::VxShow> &data) { m_shows->setShows(data); }
    void setIsLoading(bool value);
    void setTrashHoldShowId(std::optional<QString> id) { m_trashHoldShowId = std::move(id); }
    // A page arrived: the threshold rule, then the page merged after the titles shown.
    void appendPage(const QList<MirelKit::VxShow> &page);

private:
    Inject<AppState> m_appState;
    ShowsModel *m_shows;
    std::optional<QString> m_trashHoldShowId;
    std::optional<platform::Error> m_error;
    bool m_isLoading = false;
};

} // namespace tavio
