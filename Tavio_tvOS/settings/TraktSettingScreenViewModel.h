#pragma once

#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/DependencyManager.h"
#include "Tavio_tvOS/settings/SettingService.h"
#include "Tavio_tvOS/settings/TraktUser.h"
#include "platform/Error.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavio {

// The Trakt account screen's model: a handle on the shared Trakt client, a slot for the viewer's
// profile and one for an error. This build signs no one in to Trakt, so both slots stay empty and
// the screen's button does nothing.
class TraktSettingScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings tab builds the Trakt account screen's model.")
    // The service's name as its web domain, never translated.
    Q_PROPERTY(QString title READ title CONSTANT)

public:
    // Takes the shared Trakt client from the locator.
    explicit TraktSettingScreenViewModel(QObject *parent = nullptr);
    ~TraktSettingScreenViewModel() override;

    static QString title() { return QString::fromLatin1(kTraktServiceTitle); }
    const std::optional<platform::Error> &error() const { return m_error; }
    const std::optional<TraktUser> &user() const { return m_user; }
    TraktManaging &traktManager() const { return *m_traktManager; }

private:
    std::optional<platform::Error> m_error;
    std::optional<TraktUser> m_user;
    Inject<TraktManaging> m_traktManager;
};

} // namespace tavio
