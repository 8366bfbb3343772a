#pragma once

#include "platform/HttpTarget.h"

#include <QString>

namespace WSKit {

// The Webshare API's endpoints: form-encoded POSTs under "<webshare host>/api", answered with XML.
// The host is the "webshare" service of the installation's configuration.
class WSRequest : public platform::HttpTarget {
public:
    enum class Case { getSalt, getFile, login, userData, logout };

    // The account's password salt; the name goes out as "username_or_email".
    static WSRequest getSalt(const QString &name);
    // The other endpoints send their parameters unchanged.
    static WSRequest getFile(const platform::Parameters &params);
    static WSRequest login(const platform::Parameters &params);
    static WSRequest userData(const platform::Parameters &with);
    static WSRequest logout(const platform::Parameters &with);

    Case requestCase() const { return m_case; }
    const platform::Parameters &parameters() const { return m_parameters; }

    QUrl baseURL() const override;
    QString path() const override;
    platform::HttpMethod method() const override { return platform::HttpMethod::Post; }
    platform::Task task() const override;
    // "X-Uuid", "User-Agent" and "Authorization", read afresh for every request; none at all when
    // the device identifier or any of the app's bundle identifier, short version and Webshare
    // credential is missing.
    platform::HttpHeaders headers() const override;
    // Every request carries the app's credential, and most a password hash or the login token: only
    // https, or a Webshare on this machine.
    bool carriesCredentials() const override { return true; }
    QString baseURLSetting() const override { return QStringLiteral("services/webshare"); }
    // Each answer is a small XML document of a few elements.
    qint64 maxResponseBytes() const override { return 256 * 1024; }

private:
    WSRequest(Case requestCase, platform::Parameters parameters)
        : m_case(requestCase), m_parameters(std::move(parameters)) {}

    Case m_case;
    platform::Parameters m_parameters;
};

} // namespace WSKit
