/*
 * Builds the navigation routes and turns each into a screen. A Route factory sets its kind and
 * only the fields that kind reads. screenFor maps the kind to a QML page URL and a view-model
 * builder, and view runs that builder and wraps the page and view model in a RoutedScreen, which
 * takes the view model as its child. The Q_INVOKABLE entry points for QML check their arguments,
 * build a Route and release the new screen, with no parent, to their caller.
 */
#include "Tavio_tvOS/core/Route.h"

#include "Tavio_tvOS/browse/ShowWallAllViewModel.h"
#include "Tavio_tvOS/browse/TabBarScreenViewModel.h"
#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/DependencyManager.h"
#include "Tavio_tvOS/core/LoginScreenViewModel.h"
#include "Tavio_tvOS/detail/ShowDetailViewModel.h"
#include "Tavio_tvOS/player/TrailerPlayerViewModel.h"
#include "Tavio_tvOS/views/ShowItem.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace tavio {

Route Route::moviesWall(MirelKit::VxFilterType filterType, MenuItem menuItem) {
    Route r;
    r.kind = Kind::moviesWall;
    r.filterType = filterType;
    r.menuItem = menuItem;
    return r;
}

Route Route::movieDetail(const MirelKit::VxShow &show, std::shared_ptr<AppData> appData) {
    Route r;
    r.kind = Kind::movieDetail;
    r.show = show;
    r.appData = std::move(appData);
    return r;
}

Route Route::player(QObject *viewModel) {
    Route r;
    r.kind = Kind::player;
    r.playerViewModel = viewModel;
    return r;
}

Route Route::trailerPlayer(const QUrl &url) {
    Route r;
    r.kind = Kind::trailerPlayer;
    r.url = url;
    return r;
}

// A default Route already has kind login and no other data, so nothing needs setting.
Route Route::login() {
    return Route{};
}

Route Route::tabBar() {
    Route r;
    r.kind = Kind::tabBar;
    return r;
}

QString Route::name() const {
    switch (kind) {
    case Kind::moviesWall:
        return u"moviesWall"_s;
    case Kind::movieDetail:
        return u"movieDetail"_s;
    case Kind::player:
        return u"player"_s;
    case Kind::trailerPlayer:
        return u"trailerPlayer"_s;
    case Kind::login:
        return u"login"_s;
    case Kind::tabBar:
        return u"tabBar"_s;
    }
    // Reached only for a value outside the enumerators: the name is then empty.
    return {};
}

RoutedScreen::RoutedScreen(QString routeName, QUrl source, std::unique_ptr<QObject> viewModel, QVariantMap extra,
                           QObject *parent)
    : QObject(parent), m_routeName(std::move(routeName)), m_source(std::move(source)), m_properties(std::move(extra)) {
    // The view model becomes this screen's child, so it is deleted with the screen. C++ ownership
    // stops QML's garbage collector from deleting it while the screen still holds it. It is also
    // stored under "viewModel" in the properties the page is created with.
    if (viewModel) {
        m_viewModel = viewModel.release();
        m_viewModel->setParent(this);
        QQmlEngine::setObjectOwnership(m_viewModel, QQmlEngine::CppOwnership);
        m_properties.insert(u"viewModel"_s, QVariant::fromValue(m_viewModel));
    }
}

QUrl RouteFactory::page(const QString &name) {
    // For example, "LoginScreenView" gives qrc:/Tavio/LoginScreenView.qml.
    return QUrl(u"qrc:/Tavio/"_s + name + u".qml"_s);
}

RouteFactory::Screen RouteFactory::screenFor(const Route &route) {
    switch (route.kind) {
    case Route::Kind::login:
        return {page(u"LoginScreenView"_s), [](const Route &) { return std::make_unique<LoginScreenViewModel>(); }};
    case Route::Kind::player:
        // The detail screen presents the player itself; the route shows nothing.
        return {page(u"EmptyRouteView"_s), {}};
    case Route::Kind::trailerPlayer:
        return {page(u"TrailerPlayerView"_s),
                [](const Route &r) { return std::make_unique<TrailerPlayerViewModel>(r.url); }};
    case Route::Kind::movieDetail:
        return {page(u"ShowDetailScreenView"_s),
                [](const Route &r) { return std::make_unique<ShowDetailViewModel>(*r.show, r.appData); }};
    case Route::Kind::tabBar:
        return {page(u"TabBarScreenView"_s),
                [](const Route &) { return std::make_unique<TabBarScreenViewModel>(TabBarItem::movies); }};
    case Route::Kind::moviesWall: // the grid of one catalogue row
        return {page(u"ShowWallScreen"_s),
                [](const Route &r) { return std::make_unique<ShowWallAllViewModel>(r.filterType, r.menuItem); }};
    }
    // An empty Screen has an empty page, which view treats as a kind with no row.
    return {};
}

std::unique_ptr<RoutedScreen> RouteFactory::view(const Route &route) {
    const Screen screen = screenFor(route);
    // A kind with no row opens the empty page, with routeName set to the route's name, such as
    // "player".
    if (screen.page.isEmpty())
        return std::make_unique<RoutedScreen>(route.name(), page(u"EmptyRouteView"_s), nullptr,
                                              QVariantMap{{u"routeName"_s, route.name()}});
    std::unique_ptr<QObject> viewModel = screen.viewModel ? screen.viewModel(route) : nullptr;
    QVariantMap extra;
    // The player row also opens the empty page with no view model, but it gets an empty routeName,
    // unlike the no-row case above.
    if (!viewModel && screen.page == page(u"EmptyRouteView"_s))
        extra.insert(u"routeName"_s, QString());
    return std::make_unique<RoutedScreen>(route.name(), screen.page, std::move(viewModel), extra);
}

RoutedScreen *RouteFactory::login() const {
    return view(Route::login()).release();
}

RoutedScreen *RouteFactory::tabBar() const {
    return view(Route::tabBar()).release();
}

RoutedScreen *RouteFactory::trailerPlayer(const QUrl &url) const {
    return view(Route::trailerPlayer(url)).release();
}

RoutedScreen *RouteFactory::moviesWall(int filterType, int menuItem) const {
    const auto item = MenuItems::fromRawValue(menuItem);
    // A filter type outside 0 to trakt, or a menu item with no raw value, gives null and builds no
    // screen. For example, moviesWall(0, 0) opens the grid for the movie filter type and the
    // popular item.
    if (filterType < 0 || filterType > int(MirelKit::VxFilterType::trakt) || !item)
        return nullptr;
    return view(Route::moviesWall(MirelKit::VxFilterType(filterType), *item)).release();
}

RoutedScreen *RouteFactory::movieDetail(const QVariant &show) const {
    // QVariant::value yields a default-constructed ShowItem when the variant holds another type;
    // an item that is not valid gives null.
    const ShowItem item = show.value<ShowItem>();
    if (!item.isValid())
        return nullptr;
    // AppData is resolved from the shared resolver on every call, so it must be registered before
    // QML asks for a title page.
    return view(Route::movieDetail(*item.show(), Resolver::shared().resolve<AppData>())).release();
}

} // namespace tavio
