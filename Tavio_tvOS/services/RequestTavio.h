#pragma once

#include "platform/CachePolicyPlugin.h"
#include "platform/HttpTarget.h"

#include <QString>

namespace tavio {

// A request target that declares its cache policy (see ServiceTavio's plugin).
using MoyaCacheable = platform::CacheableTarget;

// Requests to the maker's file server ("services/fileserver"): the device usage report, and the TV
// playlist and programme guide, which nothing sends. All are GETs whose parameters go into the query.
class RequestTavio : public platform::HttpTarget, public MoyaCacheable {
public:
    enum class Case { getEPGData, postData, getTvData };

    static RequestTavio getEPGData(const QString &station) { return RequestTavio(Case::getEPGData, station); }
    // The usage report.
    static RequestTavio postData() { return RequestTavio(Case::postData); }
    static RequestTavio getTvData() { return RequestTavio(Case::getTvData); }

    Case requestCase() const { return m_case; }

    QUrl baseURL() const override;
    QString path() const override;
    platform::HttpMethod method() const override { return platform::HttpMethod::Get; }
    // postData: the device's installation identifier, model, app version, bundle identifier and
    // system version, or nothing at all when one of them is missing.
    platform::Task task() const override;
    // "X-Uuid" and "User-Agent", or none when the identifier or the short version is missing.
    platform::HttpHeaders headers() const override;
    // getTvData always asks the server; the others keep the default policy.
    platform::CachePolicy cachePolicy() const override;
    // The report's answer is a short acknowledgement; a playlist or programme guide is a list.
    qint64 maxResponseBytes() const override { return m_case == Case::postData ? 64 * 1024 : 4 * 1024 * 1024; }

private:
    explicit RequestTavio(Case requestCase, QString station = {})
        : m_case(requestCase), m_station(std::move(station)) {}

    Case m_case;
    QString m_station;
};

} // namespace tavio
