#include "Tavio_tvOS/browse/TabBarManager.h"

#include "Tavio_tvOS/core/NotificationCenter.h"
#include "Tavio_tvOS/core/TraktManager.h"

namespace tavio {

TabBarManager::TabBarManager(std::shared_ptr<TraktManaging> traktManager) : m_traktManager(std::move(traktManager)) {
    observeForceFocusTabBar();
}

TabBarManager::~TabBarManager() {
    QObject::disconnect(m_observer);
}

void TabBarManager::observeForceFocusTabBar() {
    m_observer =
        QObject::connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted,
                         [subject = forceTabBarFocusEventSubject](const QString &name, bool withEmptyObject) {
                             if (withEmptyObject && name == QLatin1String(NotificationCenter::kForceFocusTabbar))
                                 subject.send(platform::Void{});
                         });
}

} // namespace tavio
