#pragma once

#include "services/search/place_search_service.h"
#include "services/search/yahoo_local_search_service.h"

class QNetworkAccessManager;

namespace noonstride {

// The one entry point of every place search: trims the query, chooses the provider from the
// configuration on each call, and returns that provider's ranked candidates. Failures pass unchanged.
class CompositePlaceSearchService : public PlaceSearchService
{
public:
    // `network` is the program's long-lived manager; every Yahoo search sends its requests through it.
    // `yahooOptions`: where the Yahoo client sends its requests and within which limits.
    CompositePlaceSearchService(SearchConfig config, QNetworkAccessManager &network,
                                YahooTransportOptions yahooOptions = {});

    const SearchConfig &config() const { return m_config; }

    // True when the configuration selects the Yahoo client rather than the mock provider.
    static bool usesYahoo(const SearchConfig &config);

    QCoro::Task<QList<Place>> search(std::optional<BaseLocation> baseLocation, bool limitToWalkRadius,
                                     QString query,
                                     SearchPurpose purpose = SearchPurpose::lunchPlace) override;

private:
    SearchConfig m_config;
    QNetworkAccessManager &m_network;
    YahooTransportOptions m_yahooOptions;
};

} // namespace noonstride
