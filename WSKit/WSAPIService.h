#pragma once

#include "WSKit/WSModels.h"
#include "WSKit/WSRequest.h"
#include "platform/HttpProvider.h"
#include "platform/Publisher.h"

#include <QByteArray>
#include <QString>

namespace WSKit {

// The wire-level Webshare client: one operation per endpoint, each sending one request (a failed
// send is repeated once), reading the XML answer and checking that it carries what was asked.
// Holds no credentials. Answers are delivered on the main thread.
class WSAPIService {
public:
    // Answers that came but do not carry what was asked.
    enum class WSServiceError {
        decodingData,                    // file link: the body is not UTF-8
        missingLoginLink,                // file link: no answer, or no link
        encodingResponseFailed,          // the others: the body is not UTF-8
        didNotReceivedLoginToken,        // login: no answer, or no token
        didNotreceivedSaltInformation,   // salt: no answer, status not "OK", or no salt
        parsingOfUserInformationsFailed, // account data: no answer
        unknownLogoutProblem,            // logout: no answer, or status not "OK"
    };

    WSAPIService() = default;

    // The salt of the account with that user name or e-mail. An answer that is no Webshare document
    // (no XML with a status), or a server error (5xx), fails with the HTTP client's status-code
    // failure: the service failed, it did not refuse the name.
    platform::Publisher<WSSaltModel> getSalt(const QString &salt) const;
    // Logs in with the caller's parameters; succeeds whenever the answer carries a token (and is no
    // server error). didNotReceivedLoginToken only for a Webshare document that refuses (status
    // FATAL, or OK without a token); any other answer fails as getSalt's does.
    platform::Publisher<WSLoginModel> login(const platform::Parameters &params) const;
    // A video-stream link for a file; succeeds whenever the answer carries a link.
    platform::Publisher<WSStreamModel> getStreamLink(const QString &ident, const QString &uuid,
                                                     const QString &token) const;
    // The same answer as it came, link or not (a refusal carries its status); nullopt when it is not
    // XML. Fails with decodingData when it is not UTF-8.
    platform::Publisher<std::optional<WSStreamModel>> getStreamLinkAnswer(const QString &ident, const QString &uuid,
                                                                          const QString &token) const;
    platform::Publisher<WSUserModel> getUserData(const QString &uuid, const QString &token) const;
    // true once the server answered status "OK".
    platform::Publisher<bool> logout(const QString &device_uuid, const QString &token) const;

private:
    platform::Publisher<platform::Response> sendAndReceive(const WSRequest &request) const;
    platform::Publisher<QByteArray> sendRequest(const WSRequest &request) const;

    platform::HttpProvider<WSRequest> m_apiClient;
};

QString errorDescription(WSAPIService::WSServiceError error);

} // namespace WSKit
