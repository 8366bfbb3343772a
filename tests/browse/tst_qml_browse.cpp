// Focus and keys of the browse screens by remote alone: the QML files in qml/ run against the module
// "Tavio" as the app ships it, with the fake catalogue behind the models (see BrowseFixture.h).
// `browse` (BrowseHelper) builds the models and scripts and counts the catalogue's answers.
#include "Tavio_tvOS/browse/ShowListViewModel.h"
#include "Tavio_tvOS/browse/TabBarScreenViewModel.h"
#include "Tavio_tvOS/browse/TabPageFactory.h"
#include "Tavio_tvOS/core/Localization.h"
#include "Tavio_tvOS/watch_history/WatchedDataService.h"
#include "Tavio_tvOS/watch_history/WatchedQuery.h"
#include "Tavio_tvOS/watch_history/WatchedShowData.h"
#include "platform/UserDefaults.h"
#include "tests/tools/QmlPatience.h"

#include <QDir>
#include <QKeyEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QSettings>
#include <QWindow>
#include <QtQuickTest>

#include "BrowseFixture.h"

Q_IMPORT_QML_PLUGIN(TavioPlugin)

using namespace Qt::StringLiterals;

class BrowseHelper : public QObject {
    Q_OBJECT
public:
    browse_test::BrowseEnv env;

    // A new container and catalogue; category rows answer `pageSize` titles a page (popular:
    // "popularity-<page>-<i>"), after `delayMs`.
    Q_INVOKABLE void reset(int pageSize = 20, int delayMs = 0) {
        env.reset();
        env.service.injectFault(fakes::Fault::None);
        env.script("all", [pageSize, delayMs](const fakes::RecordedRequest &request) {
            const QString prefix =
                browse_test::queryValue(request, u"sort"_s) + u'-' + browse_test::queryValue(request, u"page"_s) + u'-';
            return fakes::Reply::withBody(browse_test::pageOf(prefix, pageSize)).delayed(delayMs);
        });
        // Search: twelve titles "found-<text>-<page>-<i>" a page.
        env.script("search", [delayMs](const fakes::RecordedRequest &request) {
            const QString prefix = u"found-"_s + browse_test::queryValue(request, u"value"_s) + u'-' +
                                   browse_test::queryValue(request, u"page"_s) + u'-';
            return fakes::Reply::withBody(browse_test::pageOf(prefix, 12)).delayed(delayMs);
        });
    }
    // Where a screenshot named `name` (a .png) is saved.
    Q_INVOKABLE QString shotPath(const QString &name) const {
        const QString dir = QStringLiteral(TAVIO_BINARY_DIR "/test-output/browse");
        QDir().mkpath(dir);
        return dir + u'/' + name;
    }

    Q_INVOKABLE QObject *tabScreenModel() { return new tavio::TabBarScreenViewModel(tavio::TabBarItem::movies, this); }
    Q_INVOKABLE QObject *rowsModel() {
        auto *history =
            new tavio::WatchedQuery(&env.appData->coreDataService->container(),
                                    tavio::WatchedShowData::fetchRequestForType(MirelKit::VxFilterType::movie));
        auto *model =
            new tavio::ShowListViewModel(u"Movies"_s, env.appState, MirelKit::VxFilterType::movie, history, this);
        history->setParent(model);
        return model;
    }
    // The movies tab's page, as both shells build it, belonging to `owner`.
    Q_INVOKABLE QObject *rowsPage(QObject *owner) {
        auto page = tavio::TabPageFactory::createViewController(tavio::TabBarItem::movies, env.appState, env.appData);
        page->setParent(owner);
        return page.release();
    }
    // Requests for a category ("popularity", "trending", ...), or for every listing when empty.
    Q_INVOKABLE int requests(const QString &sort) const {
        int n = 0;
        for (const auto &request : env.filterRequests("all")) {
            if (sort.isEmpty() || browse_test::queryValue(request, u"sort"_s) == sort)
                ++n;
        }
        return n;
    }
    Q_INVOKABLE QString lastPage(const QString &sort) const {
        QString page;
        for (const auto &request : env.filterRequests("all")) {
            if (browse_test::queryValue(request, u"sort"_s) == sort)
                page = browse_test::queryValue(request, u"page"_s);
        }
        return page;
    }
    // The catalogue answers every request with a server error while `down`.
    Q_INVOKABLE void setOutage(bool down) {
        env.service.injectFault(down ? fakes::Fault::ServerErrorHtml : fakes::Fault::None);
    }
    // Clicks of `keys` (Qt key codes, or letters as one-character texts) sent to `window` one after
    // another with no turn of the event loop between them: no timer can run out in between.
    Q_INVOKABLE void clickAtOnce(QWindow *window, const QVariantList &keys) const {
        for (const QVariant &key : keys) {
            const QString text = key.typeId() == QMetaType::QString ? key.toString() : QString();
            const int code = text.isEmpty() ? key.toInt() : int(text.toUpper().at(0).unicode());
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, code, Qt::NoModifier, text);
                QCoreApplication::sendEvent(window, &event);
            }
        }
    }
    Q_INVOKABLE int selectedTab() const { return int(env.appData->tabBarManager->currentSelectedItem()); }
    Q_INVOKABLE void setVariant(const QString &variant) {
        env.appState->interfaceConfiguration()->setTabBarVariantText(variant);
    }
    // A Trakt sign-in or sign-out; the tab screen reads its tabs again at the next change of the
    // shared state, here the activity overlay of the sign-in coming and going.
    Q_INVOKABLE void setTraktSignedIn(bool signedIn) {
        env.trakt->signedIn = signedIn;
        env.appState->setActivityOverlayState(tavio::ActivityOverlayView::OverlayState::loading(u"Trakt"_s));
        env.appState->setActivityOverlayState(tavio::ActivityOverlayView::OverlayState::hide());
    }
    Q_INVOKABLE void setLayout(const QString &layout) { env.appState->interfaceConfiguration()->setLayoutText(layout); }
    // The layout as the preferences file on disk holds it.
    Q_INVOKABLE QString storedLayout() const {
        platform::UserDefaults &defaults = platform::UserDefaults::standard();
        defaults.synchronize();
        return QSettings(defaults.fileName(), QSettings::IniFormat).value(u"layout"_s).toString();
    }
    // The fixture owns the state: the engine must not collect it as an object the call made.
    Q_INVOKABLE QObject *appState() const {
        QQmlEngine::setObjectOwnership(env.appState.get(), QQmlEngine::CppOwnership);
        return env.appState.get();
    }
    Q_INVOKABLE bool hasRecord(const QString &id) const {
        return env.appData->coreDataService->fetchShow(id).value() != nullptr;
    }
    // A movie begun: its record in the watch history (saved), and the catalogue answering its id.
    Q_INVOKABLE void recordBegun(const QString &id) {
        env.script("ids", [](const fakes::RecordedRequest &request) {
            QStringList ids;
            for (const auto &[key, value] : request.queryItems()) {
                if (key == u"id"_s)
                    ids.append(value);
            }
            return fakes::Reply::withBody(browse_test::pageOfIds(ids));
        });
        env.appData->coreDataService->createShow(id, MirelKit::VxMediaType::movie, {}, 0.5f, 60);
        env.appData->coreDataService->save();
    }
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() { tavio::StringTable::setLocalization(u"en"_s); }
    void qmlEngineAvailable(QQmlEngine *engine) {
        engine->addImportPath(u"qrc:/"_s);
        tavio::test::exposePatience(engine);
        m_helper = std::make_unique<BrowseHelper>();
        if (!m_helper->env.start())
            qFatal("the fake catalogue did not start");
        m_helper->reset();
        engine->rootContext()->setContextProperty(u"browse"_s, m_helper.get());
    }
    void cleanupTestCase() { browse_test::BrowseEnv::finish(); }

private:
    std::unique_ptr<BrowseHelper> m_helper;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_qml_browse, Setup)

#include "tst_qml_browse.moc"
