#pragma once

#include "MirelKit/VxFilterModel.h"

#include "platform/HttpTarget.h"

#include <QString>

#include <variant>

namespace MirelKit {

// Every request of the catalogue's HTTP API. Paths lie under the "catalogue" service setting + "/api";
// ids and dates from outside are escaped so that each stays one path segment. The access token
// (CFBundleMirel of the app's information property list) and the two headers are read afresh for
// every request. A status outside 200-299 fails the request with the client's status-code error.
class Vx2Request final : public platform::HttpTarget {
public:
    struct GetMedia {
        QString mediaID;
    };
    struct GetMediaFrom {
        VxFilterService service;
        QString mediaID;
    };
    struct Filter {
        VxFilterModel with;
    };
    struct GetStream {
        QString mediaID;
    };
    struct AzSearch {
        VxFilterModel filter;
    };
    struct SetAsPlayed {
        QString mediaID;
    };
    struct TvProgram {
        QString station;
        QString date; // year-month-day; the path adds midnight UTC
        qint64 page = 0;
    };
    using Case = std::variant<GetMedia, GetMediaFrom, Filter, GetStream, AzSearch, SetAsPlayed, TvProgram>;

    static Vx2Request getMedia(const QString &mediaID) { return Vx2Request(GetMedia{mediaID}); }
    static Vx2Request getMediaFrom(VxFilterService service, const QString &mediaID) {
        return Vx2Request(GetMediaFrom{service, mediaID});
    }
    static Vx2Request filter(const VxFilterModel &with) { return Vx2Request(Filter{with}); }
    static Vx2Request getStream(const QString &mediaID) { return Vx2Request(GetStream{mediaID}); }
    static Vx2Request azSearch(const VxFilterModel &filter) { return Vx2Request(AzSearch{filter}); }
    static Vx2Request setAsPlayed(const QString &mediaID) { return Vx2Request(SetAsPlayed{mediaID}); }
    static Vx2Request tvProgram(const QString &station, const QString &date, qint64 page) {
        return Vx2Request(TvProgram{station, date, page});
    }

    const Case &value() const { return m_case; }

    // The "catalogue" service setting with "/api"; empty (every request fails) while it is unset.
    QUrl baseURL() const override;
    QString path() const override;
    platform::HttpMethod method() const override;
    platform::Task task() const override;
    // "X-Uuid" and "User-Agent", both or neither.
    platform::HttpHeaders headers() const override;
    platform::Validation validation() const override { return platform::Validation::SuccessCodes; }
    // Every request carries the access token: only https, or a catalogue on this machine.
    bool carriesCredentials() const override { return true; }
    QString baseURLSetting() const override;
    // A page of titles with their labels, artwork, cast and streams in several languages.
    qint64 maxResponseBytes() const override { return 8 * 1024 * 1024; }
    // An empty media id, which would leave its segment out of the path and name another endpoint.
    std::optional<QString> requestProblem() const override;

private:
    explicit Vx2Request(Case c) : m_case(std::move(c)) {}
    Case m_case;
};

} // namespace MirelKit
