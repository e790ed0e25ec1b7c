#include "composite_place_search_service.h"

#include "rules/unicode_text.h"
#include "services/search/mock_place_search_service.h"

namespace noonstride {

namespace {

QCoro::Task<QList<Place>> noCandidates()
{
    co_return QList<Place>();
}

} // namespace

CompositePlaceSearchService::CompositePlaceSearchService(SearchConfig config, QNetworkAccessManager &network,
                                                         YahooTransportOptions yahooOptions)
    : m_config(std::move(config)), m_network(network), m_yahooOptions(std::move(yahooOptions))
{
}

bool CompositePlaceSearchService::usesYahoo(const SearchConfig &config)
{
    // toLower is Unicode and locale-independent; key and proxy count even when they are only blanks.
    return config.placeSearchProvider.toLower() == u"yahoo" &&
           (!config.yahooApiKey.isEmpty() || !config.yahooProxyBaseUrl.isEmpty());
}

QCoro::Task<QList<Place>> CompositePlaceSearchService::search(std::optional<BaseLocation> baseLocation,
                                                              bool limitToWalkRadius, QString query,
                                                              SearchPurpose purpose)
{
    // Not a coroutine itself: the provider's task carries copies of everything it needs, so nothing
    // refers to this object once the search is under way.
    QString trimmedQuery = trimUnicodeWhiteSpace(query).toString();
    if (trimmedQuery.isEmpty())
        return noCandidates();
    if (usesYahoo(m_config)) {
        YahooLocalSearchService yahoo(m_config.yahooApiKey, m_config.yahooProxyBaseUrl, m_network,
                                      m_yahooOptions);
        return yahoo.search(std::move(baseLocation), limitToWalkRadius, std::move(trimmedQuery), purpose);
    }
    MockPlaceSearchService mock;
    return mock.search(std::move(baseLocation), limitToWalkRadius, std::move(trimmedQuery), purpose);
}

} // namespace noonstride
