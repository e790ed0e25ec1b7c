#pragma once

#include "records/errors.h"
#include "records/json.h"
#include "services/search/place_search_service.h"
#include "services/search/yahoo_reply.h"

#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>
#include <chrono>

class QNetworkAccessManager;

namespace noonstride {

// The Yahoo service answered with a status other than 200. The message is the text the user sees.
class YahooApiRequestFailure : public Failure
{
public:
    explicit YahooApiRequestFailure(int statusCode);
    int statusCode() const { return m_statusCode; }

private:
    int m_statusCode;
};

// The request did not complete: no connection, name resolution, time-out, reply too large, bad URL.
class YahooTransportFailure : public Failure
{
public:
    using Failure::Failure;
};

// Where and how requests go: the service's own address and the limits of every request. The defaults are
// the settings the program uses.
struct YahooTransportOptions
{
    // Scheme, host and port of direct requests; the path is always the local search path.
    QUrl endpointBase = QUrl(QStringLiteral("https://map.yahooapis.jp"));
    // The whole reply must have arrived by then, however slowly it drips: the search ends within it.
    std::chrono::milliseconds deadline{15000};
    // A request that transfers no data for this long fails before the deadline.
    std::chrono::milliseconds transferTimeout{15000};
    // A reply body beyond this size is aborted instead of being held in memory.
    qint64 maxReplyBytes = 4 * 1024 * 1024;
};

// Client of the Yahoo local search service, reached directly (with the application key) or through the
// application's proxy (without it). One instance serves one search.
class YahooLocalSearchService : public PlaceSearchService
{
public:
    static constexpr const char *localSearchPath = "/search/local/V1/localSearch";
    static constexpr const char *walkRadiusKilometers = "3.75";
    static constexpr const char *resultsPerRequest = "20";

    // `network` is the program's long-lived manager; it must outlive the searches started here (a search
    // in flight fails if it is gone). The service itself may go away while a search runs.
    YahooLocalSearchService(QString yahooApiKey, QString yahooProxyBaseUrl, QNetworkAccessManager &network,
                            YahooTransportOptions options = {});

    QCoro::Task<QList<Place>> search(std::optional<BaseLocation> baseLocation, bool limitToWalkRadius,
                                     QString query,
                                     SearchPurpose purpose = SearchPurpose::lunchPlace) override;

    // The URL of one request; fails with YahooTransportFailure when the proxy URL is not a usable URL.
    QUrl requestUrl(const std::optional<BaseLocation> &baseLocation, bool limitToWalkRadius,
                    const QString &queryVariant) const;

    // The query texts to send: the trimmed query, and for base-location searches also the query without
    // white space when that differs.
    static QStringList queryVariants(const QString &query, SearchPurpose purpose);
    // placeFromYahooFeature and firstYahooMap (yahoo_reply.h).
    static Place placeFromFeature(const Json &feature, const QString &queryVariant, qsizetype featureIndex);
    static Json firstMap(const Json &value);

    struct Settings
    {
        QString yahooApiKey;
        QString yahooProxyBaseUrl;
        YahooTransportOptions options;
    };

private:
    Settings m_settings;
    QPointer<QNetworkAccessManager> m_network;
};

} // namespace noonstride
