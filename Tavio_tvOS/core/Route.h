#pragma once

#include "MirelKit/VxFilterModel.h"
#include "MirelKit/VxShow.h"
#include "Tavio_tvOS/core/MenuItem.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavio {

class AppData;

// Every screen that can be navigated to, with the data it needs.
struct Route {
    enum class Kind { moviesWall, movieDetail, player, trailerPlayer, login, tabBar };

    Kind kind = Kind::login;
    // moviesWall
    MirelKit::VxFilterType filterType = MirelKit::VxFilterType::movie;
    MenuItem menuItem = MenuItem::popular;
    // movieDetail
    std::optional<MirelKit::VxShow> show;
    std::shared_ptr<AppData> appData;
    // player: the full-screen player's model (the detail screen presents the player itself)
    QPointer<QObject> playerViewModel;
    // trailerPlayer
    QUrl url;

    static Route moviesWall(MirelKit::VxFilterType filterType, MenuItem menuItem);
    static Route movieDetail(const MirelKit::VxShow &show, std::shared_ptr<AppData> appData);
    static Route player(QObject *viewModel);
    static Route trailerPlayer(const QUrl &url);
    static Route login();
    static Route tabBar();

    // "moviesWall", "movieDetail", "player", "trailerPlayer", "login", "tabBar".
    QString name() const;
};

// The screen a route opens: the QML page to load and the properties it is created with (its view
// model as `viewModel`, or `routeName` for the empty page). Owns the view model.
// QML:  RouteView { screen: someRoutedScreen }
class RoutedScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Routed screens come from the route factory.")
    Q_PROPERTY(QString routeName READ routeName CONSTANT)
    Q_PROPERTY(QUrl source READ source CONSTANT)
    Q_PROPERTY(QVariantMap properties READ properties CONSTANT)
    Q_PROPERTY(QObject *viewModel READ viewModel CONSTANT)

public:
    RoutedScreen(QString routeName, QUrl source, std::unique_ptr<QObject> viewModel, QVariantMap extra,
                 QObject *parent = nullptr);

    QString routeName() const { return m_routeName; }
    QUrl source() const { return m_source; }
    QVariantMap properties() const { return m_properties; }
    QObject *viewModel() const { return m_viewModel; }

private:
    QString m_routeName;
    QUrl m_source;
    QObject *m_viewModel = nullptr; // a child of this object
    QVariantMap m_properties;
};

// Turns a route into its screen. One row per route in Route.cpp names the page and builds its view
// model. The player's route opens the empty page EmptyRouteView, as the title page presents the player
// itself; a kind without a row would open it too, named after the route. A row reads:
//     case Route::Kind::tabBar:
//         return {page("TabBarScreenView"), [](const Route &) { return std::make_unique<TabBarScreenViewModel>(); }};
// QML: the singleton `Routes`: Routes.login(), Routes.tabBar(), Routes.trailerPlayer(url),
// Routes.movieDetail(show) (a showItem).
class RouteFactory : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Routes)
    QML_SINGLETON

public:
    using ViewModelBuilder = std::function<std::unique_ptr<QObject>(const Route &)>;
    struct Screen {
        QUrl page;                  // empty: the kind has no row
        ViewModelBuilder viewModel; // may be empty: the page takes no view model
    };

    using QObject::QObject;

    // The page and view model of a route's kind.
    static Screen screenFor(const Route &route);
    // Route.view: a new screen (and view model) each time; the caller owns it.
    static std::unique_ptr<RoutedScreen> view(const Route &route);

    Q_INVOKABLE tavio::RoutedScreen *login() const;
    Q_INVOKABLE tavio::RoutedScreen *tabBar() const;
    Q_INVOKABLE tavio::RoutedScreen *trailerPlayer(const QUrl &url) const;
    Q_INVOKABLE tavio::RoutedScreen *moviesWall(int filterType, int menuItem) const;
    // The title page of a showItem, over the app's service container; null for an empty item.
    Q_INVOKABLE tavio::RoutedScreen *movieDetail(const QVariant &show) const;

    static QUrl page(const QString &name);
};

} // namespace tavio
