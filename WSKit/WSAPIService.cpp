#include "WSKit/WSAPIService.h"

#include "platform/CommonErrorTexts.h"
#include "platform/ResponseDecoding.h"

#include "WSKit/CommonErrors.h"
#include "platform/HttpError.h"

#include <QStringDecoder>

namespace WSKit {

using platform::Parameters;
using platform::Publisher;
using WSServiceError = WSAPIService::WSServiceError;

namespace {

// The answer read as UTF-8 text and mapped to the model: throws `notText` for a body that is not
// UTF-8; nullopt when the text is not an XML document.
template <class Model> std::optional<Model> decode(const QByteArray &body, WSServiceError notText) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        throw platform::Error(notText);
    return mapXml<Model>(text);
}

bool isOK(const std::optional<QString> &status) {
    return status == QLatin1String("OK");
}

// A gateway's error page, a proxy's HTML or a bare text is no Webshare answer: only a document with a
// status can refuse a name or a password. Anything else, or a server error, is the service failing
// (the HTTP client's own failure for an answer it does not take), so no caller takes it for a refusal.
template <class Model>
std::optional<Model> decodeWebshareAnswer(const platform::Response &response, WSServiceError notText) {
    if (response.statusCode >= 500)
        throw platform::Error(platform::HttpError::statusCode(response));
    std::optional<Model> model = decode<Model>(response.data, notText);
    if (!model || !model->status)
        throw platform::Error(platform::HttpError::statusCode(response));
    return model;
}

} // namespace

QString errorDescription(WSAPIService::WSServiceError error) {
    return platform::genericErrorDescription(QStringLiteral("WSKit.WSAPIService.WSServiceError"), int(error));
}

Publisher<platform::Response> WSAPIService::sendAndReceive(const WSRequest &request) const {
    // The target validates no status: every answer goes on to decoding, and every failure is sent once
    // more.
    return platform::sendWithOneRepeat(m_apiClient, request).mapError(&catchCommonErrors);
}

Publisher<QByteArray> WSAPIService::sendRequest(const WSRequest &request) const {
    return sendAndReceive(request).map([](const platform::Response &response) { return response.data; });
}

Publisher<WSSaltModel> WSAPIService::getSalt(const QString &salt) const {
    return sendAndReceive(WSRequest::getSalt(salt)).tryMap([](const platform::Response &response) {
        const auto model = decodeWebshareAnswer<WSSaltModel>(response, WSServiceError::encodingResponseFailed);
        if (!isOK(model->status) || !model->salt)
            throw platform::Error(WSServiceError::didNotreceivedSaltInformation);
        return *model;
    });
}

Publisher<WSLoginModel> WSAPIService::login(const Parameters &params) const {
    return sendAndReceive(WSRequest::login(params)).tryMap([](const platform::Response &response) {
        if (response.statusCode < 500) {
            // A token is a login whatever the status says.
            std::optional<WSLoginModel> model =
                decode<WSLoginModel>(response.data, WSServiceError::encodingResponseFailed);
            if (model && model->token)
                return *model;
        }
        decodeWebshareAnswer<WSLoginModel>(response, WSServiceError::encodingResponseFailed);
        throw platform::Error(WSServiceError::didNotReceivedLoginToken);
    });
}

Publisher<std::optional<WSStreamModel>> WSAPIService::getStreamLinkAnswer(const QString &ident, const QString &uuid,
                                                                          const QString &token) const {
    const Parameters params{{QStringLiteral("device_uuid"), uuid},
                            {QStringLiteral("ident"), ident},
                            {QStringLiteral("download_type"), QStringLiteral("video_stream")},
                            {QStringLiteral("wst"), token}};
    return sendRequest(WSRequest::getFile(params)).tryMap([](const QByteArray &body) {
        return decode<WSStreamModel>(body, WSServiceError::decodingData);
    });
}

Publisher<WSStreamModel> WSAPIService::getStreamLink(const QString &ident, const QString &uuid,
                                                     const QString &token) const {
    return getStreamLinkAnswer(ident, uuid, token).tryMap([](const std::optional<WSStreamModel> &model) {
        if (!model || !model->link)
            throw platform::Error(WSServiceError::missingLoginLink);
        return *model;
    });
}

Publisher<WSUserModel> WSAPIService::getUserData(const QString &uuid, const QString &token) const {
    const Parameters params{{QStringLiteral("device_uuid"), uuid}, {QStringLiteral("wst"), token}};
    return sendRequest(WSRequest::userData(params)).tryMap([](const QByteArray &body) {
        std::optional<WSUserModel> model = decode<WSUserModel>(body, WSServiceError::encodingResponseFailed);
        if (!model)
            throw platform::Error(WSServiceError::parsingOfUserInformationsFailed);
        return *model;
    });
}

Publisher<bool> WSAPIService::logout(const QString &device_uuid, const QString &token) const {
    const Parameters params{{QStringLiteral("device_uuid"), device_uuid}, {QStringLiteral("wst"), token}};
    return sendRequest(WSRequest::logout(params)).tryMap([](const QByteArray &body) {
        const std::optional<WSResultEmptyDataModel> model =
            decode<WSResultEmptyDataModel>(body, WSServiceError::encodingResponseFailed);
        if (!model || !isOK(model->status))
            throw platform::Error(WSServiceError::unknownLogoutProblem);
        return true;
    });
}

} // namespace WSKit
