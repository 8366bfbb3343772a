#include "WSKit/WSAPIService.h"

#include "platform/CommonErrorTexts.h"
#include "platform/ResponseDecoding.h"

#include "WSKit/CommonErrors.h"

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

} // namespace

QString errorDescription(WSAPIService::WSServiceError error) {
    return platform::genericErrorDescription(QStringLiteral("WSKit.WSAPIService.WSServiceError"), int(error));
}

Publisher<QByteArray> WSAPIService::sendRequest(const WSRequest &request) const {
    // The status is not looked at (the target validates none): every answer body goes on to decoding,
    // and every failure is sent once more.
    return platform::sendWithOneRepeat(m_apiClient, request)
        .mapError(&catchCommonErrors)
        .map([](const platform::Response &response) { return response.data; });
}

Publisher<WSSaltModel> WSAPIService::getSalt(const QString &salt) const {
    return sendRequest(WSRequest::getSalt(salt)).tryMap([](const QByteArray &body) {
        std::optional<WSSaltModel> model = decode<WSSaltModel>(body, WSServiceError::encodingResponseFailed);
        if (!model || !isOK(model->status) || !model->salt)
            throw platform::Error(WSServiceError::didNotreceivedSaltInformation);
        return *model;
    });
}

Publisher<WSLoginModel> WSAPIService::login(const Parameters &params) const {
    return sendRequest(WSRequest::login(params)).tryMap([](const QByteArray &body) {
        std::optional<WSLoginModel> model = decode<WSLoginModel>(body, WSServiceError::encodingResponseFailed);
        if (!model || !model->token)
            throw platform::Error(WSServiceError::didNotReceivedLoginToken);
        return *model;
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
