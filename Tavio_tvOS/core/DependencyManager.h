#pragma once

#include <QHash>
#include <QLatin1StringView>
#include <QString>

#include <memory>
#include <typeinfo>

namespace MirelKit {
class Vx2Service;
}
namespace WSKit {
class WebshareService;
}

namespace tavio {

// Marks a type that may be registered with the service locator and gives its full name, the module
// and the type ("Tavio_tvOS.AppState"), which is its key. A type adopts it with
//     TAVIO_INJECTABLE(WSKit::WebshareService, "WSKit.WebshareService")
// at global scope.
template <class T> struct Injectable;

template <class T>
concept InjectableType = requires {
    { Injectable<T>::name } -> std::convertible_to<QLatin1StringView>;
};

// The process-wide registry of services, keyed by their type's full name. It holds its objects
// strongly. Registration and lookups happen on the main thread; the registry has no lock.
class Resolver {
public:
    // Created once, on first use, even from two threads at once.
    static Resolver &shared();

    template <InjectableType T> static QString keyOf() { return QString(Injectable<T>::name); }

    // Stores the object under the name of T; an earlier object under that name is replaced.
    template <InjectableType T> void add(std::shared_ptr<T> object) {
        m_storage.insert(keyOf<T>(), Entry{std::move(object), &typeid(T)});
    }

    // The object registered under T. A type never registered is a programming error: the program
    // stops with "<full name> has not been added as an injectable object.".
    template <InjectableType T> std::shared_ptr<T> resolve() const {
        const QString key = keyOf<T>();
        const auto it = m_storage.constFind(key);
        if (it == m_storage.cend() || *it->type != typeid(T))
            stopMissing(key);
        return std::static_pointer_cast<T>(it->object);
    }

    template <InjectableType T> bool contains() const { return m_storage.contains(keyOf<T>()); }
    qsizetype count() const { return m_storage.size(); }

private:
    struct Entry {
        std::shared_ptr<void> object;
        const std::type_info *type = nullptr;
    };
    [[noreturn]] static void stopMissing(const QString &key);

    QHash<QString, Entry> m_storage;
};

// A service field resolved from Resolver::shared() when its holder is constructed:
//     Inject<AppState> m_appState;   ...   m_appState->isLoggedIn()
template <InjectableType T> class Inject {
public:
    Inject() : m_wrappedValue(Resolver::shared().resolve<T>()) {}

    T &wrappedValue() const { return *m_wrappedValue; }
    T *operator->() const { return m_wrappedValue.get(); }
    T &operator*() const { return *m_wrappedValue; }
    const std::shared_ptr<T> &pointer() const { return m_wrappedValue; }

private:
    std::shared_ptr<T> m_wrappedValue;
};

class AppData;
class AppState;
class OpenSubtitlesService;
class ServiceTavio;
class SpeedTest;
class TabBarManager;
class TraktManaging;

// Fills Resolver::shared() from the service container and the shared state; built by the root screen
// before any routed screen. It keeps the services the container held when it was built and registers
// those, each under its own type, in this order: the tab-bar manager, the catalogue client, the
// file-server client, the speed test, the Trakt client, the service container, the shared state, the
// Webshare facade, the OpenSubtitles account service.
class DependencyManager {
public:
    DependencyManager(std::shared_ptr<AppState> appState, std::shared_ptr<AppData> appData);
    virtual ~DependencyManager();

    virtual void registerDependencies();

    const std::shared_ptr<AppState> appState;
    const std::shared_ptr<AppData> appData;
    const std::shared_ptr<TabBarManager> tabBarManager;
    const std::shared_ptr<MirelKit::Vx2Service> vxService;
    const std::shared_ptr<ServiceTavio> tavioService;
    const std::shared_ptr<SpeedTest> speedTest;
    const std::shared_ptr<TraktManaging> traktManager;
    const std::shared_ptr<WSKit::WebshareService> webshareService;
    const std::shared_ptr<OpenSubtitlesService> openSubtitlesService;
};

} // namespace tavio

#define TAVIO_INJECTABLE(Type, FullName)                                                                               \
    template <> struct tavio::Injectable<Type> { static constexpr QLatin1StringView name{FullName}; };
