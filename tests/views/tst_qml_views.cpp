// The shared views by remote, as Quick Tests: the QML files in qml/ run against the module "Tavio"
// as the app ships it. `views` gives them titles and a real watch-history file.
#include "Tavio_tvOS/core/Localization.h"
#include "Tavio_tvOS/core/Remote.h"
#include "Tavio_tvOS/views/ShowItem.h"
#include "Tavio_tvOS/watch_history/WatchedDataService.h"
#include "tests/tools/QmlPatience.h"
#include "tests/views/ShowFixtures.h"

#include <QKeyEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QTemporaryDir>
#include <QWindow>
#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(TavioPlugin)

using namespace Qt::StringLiterals;

class ViewsHelper : public QObject {
    Q_OBJECT
    Q_PROPERTY(tavio::WatchedDataService *history READ history CONSTANT)

public:
    explicit ViewsHelper(const QString &folder)
        : m_history(std::make_unique<tavio::WatchedDataService>(folder + u"/Watched.sqlite"_s)) {}

    tavio::WatchedDataService *history() const { return m_history.get(); }

    // A movie without artwork.
    Q_INVOKABLE QVariant show(const QString &id) const {
        return QVariant::fromValue(
            tavio::ShowItem(testing_views::show(id, u"movie"_s, u"Title "_s + id, std::nullopt, std::nullopt)));
    }
    // A movie with a poster and, where asked, a fanart (at addresses nothing answers, given back as
    // they are at every quality).
    Q_INVOKABLE QVariant showWithArtwork(const QString &id, bool fanart) const {
        return QVariant::fromValue(tavio::ShowItem(testing_views::show(
            id, u"movie"_s, u"Title "_s + id,
            fanart ? std::optional(u"http://127.0.0.1:9/f.jpg?artworks.thetvdb.com"_s) : std::nullopt,
            u"http://127.0.0.1:9/p.jpg?artworks.thetvdb.com"_s)));
    }
    // The title's progress in the history; -1 without a record.
    Q_INVOKABLE double progress(const QString &id) const {
        const auto record = m_history->fetchShow(id).value();
        return record ? record->progress() : -1;
    }
    // A record of the title at `progress`, saved.
    Q_INVOKABLE void record(const QString &id, double progress) {
        m_history->createShow(id, MirelKit::VxMediaType::movie, {}, float(progress), 60);
        m_history->save();
    }
    // A key event as the X server sends it to `window`: with a scan code and the server's timestamp
    // (`at`, ms). A held key's repeat comes as a release and a press with the same timestamp.
    Q_INVOKABLE void serverKey(QWindow *window, bool press, int key, double at) const {
        QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, 36, 0, 0);
        event.setTimestamp(quint64(at));
        QCoreApplication::sendEvent(window, &event);
    }
    Q_INVOKABLE void clear() {
        m_history->deleteAll();
        m_history->save();
    }

private:
    std::unique_ptr<tavio::WatchedDataService> m_history;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() {
        tavio::StringTable::setLocalization(u"en"_s);
        // serverKey() plays the X server, whose releases the remote holds back: so it does here.
        tavio::Remote::instance()->setHoldsBackReleasesForTesting(true);
    }
    void qmlEngineAvailable(QQmlEngine *engine) {
        engine->addImportPath(u"qrc:/"_s);
        tavio::test::exposePatience(engine);
        m_helper = std::make_unique<ViewsHelper>(m_dir.path());
        engine->rootContext()->setContextProperty(u"views"_s, m_helper.get());
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ViewsHelper> m_helper;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_qml_views, Setup)

#include "tst_qml_views.moc"
