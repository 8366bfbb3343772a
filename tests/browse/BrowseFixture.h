#pragma once

// The browse tests' surroundings: the fake catalogue on 127.0.0.1 as the "catalogue" service (with
// listings a test can script: page sizes, delays, failures), a service container over a real SQLite
// watch history in a temporary folder, the shared state, and a Trakt client whose sign-in a test
// sets. Everything is registered with the locator as the root screen would.

#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/AppState.h"
#include "Tavio_tvOS/core/DependencyManager.h"
#include "Tavio_tvOS/core/InterfaceConfiguration.h"
#include "Tavio_tvOS/core/TraktManager.h"
#include "tests/fakes/FakeCatalogue.h"
#include "tests/fakes/FakeService.h"

#include "platform/AppInfo.h"
#include "platform/Config.h"
#include "platform/Device.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace browse_test {

class FakeTrakt final : public tavio::TraktManaging {
public:
    bool signedIn = false;
    void setOAuthClient(const OAuthClient &) override {}
    bool isSignedIn() const override { return signedIn; }
    RefreshState refreshState() const override { return RefreshState::noTokens; }
    void checkToRefresh(RefreshCompletion completion) override { completion(std::nullopt); }
};

// A record the catalogue kit reads as a title: id, kind and English title.
inline QJsonObject titleRecord(const QString &id, const QString &title, const QString &type = QStringLiteral("movie")) {
    return QJsonObject{{QStringLiteral("_id"), id},
                       {QStringLiteral("_source"),
                        QJsonObject{{QStringLiteral("info_labels"), QJsonObject{{QStringLiteral("mediatype"), type}}},
                                    {QStringLiteral("i18n_info_labels"),
                                     QJsonArray{QJsonObject{{QStringLiteral("lang"), QStringLiteral("en")},
                                                            {QStringLiteral("title"), title}}}}}}};
}

// A page of titles "<prefix><i>" for i in [0, n).
inline QByteArray pageOf(const QString &prefix, int n) {
    QJsonArray data;
    for (int i = 0; i < n; ++i)
        data.append(titleRecord(prefix + QString::number(i), QStringLiteral("Title %1%2").arg(prefix).arg(i)));
    return QJsonDocument(QJsonObject{{QStringLiteral("totalCount"), n}, {QStringLiteral("data"), data}})
        .toJson(QJsonDocument::Compact);
}

inline QByteArray pageOfIds(const QStringList &ids) {
    QJsonArray data;
    for (const QString &id : ids)
        data.append(titleRecord(id, QStringLiteral("Title ") + id));
    return QJsonDocument(QJsonObject{{QStringLiteral("totalCount"), int(ids.size())}, {QStringLiteral("data"), data}})
        .toJson(QJsonDocument::Compact);
}

// A query value of a recorded request ("page", "sort", "value", ...); empty when absent.
inline QString queryValue(const fakes::RecordedRequest &request, const QString &key) {
    for (const auto &[k, v] : request.queryItems()) {
        if (k == key)
            return v;
    }
    return {};
}

class BrowseEnv {
public:
    fakes::FakeService service;
    std::unique_ptr<fakes::FakeCatalogue> catalogue;
    QTemporaryDir dir;
    std::shared_ptr<FakeTrakt> trakt = std::make_shared<FakeTrakt>();
    std::shared_ptr<tavio::AppData> appData;
    std::shared_ptr<tavio::AppState> appState;

    // Call from initTestCase() (or a Quick Test's setup).
    bool start() {
        if (!service.listen() || !dir.isValid())
            return false;
        platform::Config::setForTesting(QStringLiteral("services/catalogue"), service.baseUrl().toString());
        platform::AppInfo::setPathForTesting(QStringLiteral(TAVIO_TEST_DATA_DIR "/browse-info.plist"));
        platform::Device::setIdentifierForVendorForTesting(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
        reset();
        return true;
    }

    // A new container, state and catalogue: nothing loaded, nothing recorded, no scripts.
    void reset() {
        catalogue = std::make_unique<fakes::FakeCatalogue>(service);
        service.dropRequests(0);
        service.clearRequests();
        trakt->signedIn = false;
        static int generation = 0;
        appData = std::make_shared<tavio::AppData>(trakt,
                                                   dir.filePath(QStringLiteral("Watched-%1.sqlite").arg(++generation)));
        auto *configuration = new tavio::InterfaceConfiguration(*appData->settingStore);
        auto *subtitles = new tavio::SubtitlesConfiguration;
        appState = std::make_shared<tavio::AppState>(tavio::ActivityOverlayView::OverlayState::hide(), true,
                                                     configuration, subtitles);
        configuration->setParent(appState.get());
        configuration->setLayout(tavio::ShowListLayout::fanart); // the stored preferences outlive a run
        configuration->setTabBarVariant(tavio::TabBarVariant::native);
        subtitles->setParent(appState.get());
        auto &resolver = tavio::Resolver::shared();
        resolver.add(appData->tabBarManager);
        resolver.add(appData->vxService);
        resolver.add(std::static_pointer_cast<tavio::TraktManaging>(trakt));
        resolver.add(appData);
        resolver.add(appState);
        resolver.add(appData->webshare);
    }

    // Answers the catalogue filter "/api/media/filter/<name>" with `answer` from now on.
    void script(const QByteArray &filter, fakes::Handler answer) {
        service.route("GET", "/api/media/filter/" + filter, std::move(answer));
    }

    QList<fakes::RecordedRequest> filterRequests(const QByteArray &filter) const {
        return service.requests("/api/media/filter/" + filter);
    }

    static void finish() {
        platform::AppInfo::setPathForTesting({});
        platform::Config::resetForTesting();
        platform::Device::resetForTesting();
    }
};

} // namespace browse_test
