/*
 * Runs a place search against the Yahoo local search API, either directly with the application key
 * or through a configured proxy. runSearch expands the query into variants and fetches them one
 * after another. It decodes each reply into places, then de-duplicates and ranks them all
 * together. An empty walk-limited lunch search is repeated once without the distance limit.
 * Base-location results are grouped into one candidate per building. Each search task holds copies
 * of the settings and a QPointer to the network manager, so the service object may be destroyed
 * while a search runs.
 */
#include "yahoo_local_search_service.h"

#include "rules/unicode_text.h"
#include "services/http/http_client.h"
#include "services/search/base_location_candidates.h"
#include "services/search/place_ranking.h"
#include "services/search/yahoo_reply.h"

#include <QNetworkAccessManager>
#include <utility>

namespace noonstride {

namespace {

using Settings = YahooLocalSearchService::Settings;

// ---- request ----------------------------------------------------------------------------------------

QByteArray encodedQuery(const QList<std::pair<QString, QString>> &parameters)
{
    // Pairs are joined in list order with '&'; an empty list gives an empty query.
    QByteArray query;
    for (const auto &[key, value] : parameters) {
        if (!query.isEmpty())
            query += '&';
        // Everything but the unreserved characters is percent-encoded as UTF-8 (a space as %20).
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return query;
}

// A base adds geo sorting around its coordinates. dist is sent whenever the walk limit is asked
// for, with or without a base.
QList<std::pair<QString, QString>> searchParameters(const std::optional<BaseLocation> &baseLocation,
                                                    bool limitToWalkRadius, const QString &queryVariant)
{
    QList<std::pair<QString, QString>> parameters{
        {QStringLiteral("query"), queryVariant},
        {QStringLiteral("output"), QStringLiteral("json")},
        {QStringLiteral("detail"), QStringLiteral("full")},
        {QStringLiteral("results"), QString::fromLatin1(YahooLocalSearchService::resultsPerRequest)},
    };
    if (baseLocation) {
        parameters.append({QStringLiteral("sort"), QStringLiteral("geo")});
        parameters.append({QStringLiteral("lat"), formatYahooCoordinate(baseLocation->lat())});
        parameters.append({QStringLiteral("lon"), formatYahooCoordinate(baseLocation->lng())});
    }
    if (limitToWalkRadius)
        parameters.append(
            {QStringLiteral("dist"), QString::fromLatin1(YahooLocalSearchService::walkRadiusKilometers)});
    return parameters;
}

QUrl buildRequestUrl(const Settings &settings, const std::optional<BaseLocation> &baseLocation,
                     bool limitToWalkRadius, const QString &queryVariant)
{
    QList<std::pair<QString, QString>> parameters =
        searchParameters(baseLocation, limitToWalkRadius, queryVariant);
    QUrl url;
    // A proxy URL replaces the endpoint and keeps its own path, while setQuery below replaces any
    // query it carries. A bad proxy URL throws before any request is sent.
    if (!settings.yahooProxyBaseUrl.isEmpty()) {
        url = QUrl(settings.yahooProxyBaseUrl, QUrl::TolerantMode);
        if (!url.isValid())
            throw YahooTransportFailure(QStringLiteral("Invalid proxy URL: %1").arg(url.errorString()));
        const QString scheme = url.scheme().toLower();
        if (scheme != u"http" && scheme != u"https")
            throw YahooTransportFailure(
                QStringLiteral("Invalid proxy URL: unsupported scheme \"%1\" (http or https expected)")
                    .arg(url.scheme()));
        if (url.host().isEmpty())
            throw YahooTransportFailure(QStringLiteral("Invalid proxy URL: no host"));
    } else {
        // The endpoint's host comes from the options, but its path is always overwritten.
        url = settings.options.endpointBase;
        url.setPath(QString::fromLatin1(YahooLocalSearchService::localSearchPath));
        // The application key goes to Yahoo only, never to the proxy.
        parameters.prepend({QStringLiteral("appid"), settings.yahooApiKey});
    }
    // The text is already percent-encoded; in StrictMode QUrl rejects malformed encoding rather
    // than repairing it.
    url.setQuery(QString::fromLatin1(encodedQuery(parameters)), QUrl::StrictMode);
    return url;
}

// ---- search -----------------------------------------------------------------------------------------

HttpLimits requestLimits(const YahooTransportOptions &options)
{
    return HttpLimits{
        .deadline = options.deadline,
        .idleTimeout = options.transferTimeout,
        .maxBodyBytes = options.maxReplyBytes,
        // Only the service's own answer counts: a redirect is a status other than 200, not a detour.
        .redirects = RedirectPolicy::none,
    };
}

// The request's own failures in the words the search shows.
QCoro::Task<HttpResponse> yahooGet(QPointer<QNetworkAccessManager> network, QUrl url,
                                   YahooTransportOptions options)
{
    // This is checked before each request, because the manager may have gone away while an earlier
    // variant was being awaited.
    if (!network)
        throw YahooTransportFailure(QStringLiteral("Yahoo API request failed: the network is not available"));
    // The two specific failures are caught before the general HttpFailure so that each keeps its
    // own message; other exceptions pass through unchanged.
    try {
        co_return co_await HttpClient(*network).get(std::move(url), requestLimits(options));
    } catch (const HttpTooLargeFailure &failure) {
        throw YahooTransportFailure(
            QStringLiteral("Yahoo API reply is larger than %1; the request was aborted")
                .arg(describeByteCount(failure.maxBytes())));
    } catch (const HttpTimeoutFailure &failure) {
        throw YahooTransportFailure(QStringLiteral("Yahoo API request timed out: ") + failure.message());
    } catch (const HttpFailure &failure) {
        throw YahooTransportFailure(failure.message());
    }
}

QCoro::Task<QList<Place>> searchSingleQuery(Settings settings, QPointer<QNetworkAccessManager> network,
                                            std::optional<BaseLocation> baseLocation, bool limitToWalkRadius,
                                            QString queryVariant)
{
    const QUrl url = buildRequestUrl(settings, baseLocation, limitToWalkRadius, queryVariant);
    const HttpResponse response = co_await yahooGet(network, url, settings.options);
    // Any status other than 200 fails the whole search with that code, and the body is not
    // decoded. Since no redirects are followed, a 3xx status fails here too.
    if (response.statusCode != 200)
        throw YahooApiRequestFailure(response.statusCode);
    const QString text = decodeYahooReplyText(response.body, response.contentType);
    co_return placesFromYahooReply(text, queryVariant);
}

// Every variant in turn, never in parallel; the places of all of them in one list.
QCoro::Task<QList<Place>> searchAllVariants(Settings settings, QPointer<QNetworkAccessManager> network,
                                            std::optional<BaseLocation> baseLocation, bool limitToWalkRadius,
                                            QStringList variants)
{
    // Results are appended in variant order. If any variant fails, the whole search fails and the
    // places already collected are lost.
    QList<Place> collected;
    for (const QString &variant : variants)
        collected.append(
            co_await searchSingleQuery(settings, network, baseLocation, limitToWalkRadius, variant));
    co_return collected;
}

bool shouldRetryBroaderYahooSearch(const std::optional<BaseLocation> &baseLocation, bool limitToWalkRadius,
                                   SearchPurpose purpose, const QList<Place> &ranked)
{
    // Only a walk-limited lunch search with a base that came back empty is retried, so there are
    // at most two rounds of requests.
    return limitToWalkRadius && purpose == SearchPurpose::lunchPlace && baseLocation && ranked.isEmpty();
}

// Everything the search needs is held by value here, so the service may be destroyed while it runs.
QCoro::Task<QList<Place>> runSearch(Settings settings, QPointer<QNetworkAccessManager> network,
                                    std::optional<BaseLocation> baseLocation, bool limitToWalkRadius,
                                    QString query, SearchPurpose purpose)
{
    // The first variant is always the trimmed query, and it is the text the ranking scores
    // against.
    const QStringList variants = YahooLocalSearchService::queryVariants(query, purpose);
    const QString trimmedQuery = variants.value(0);

    QList<Place> collected =
        co_await searchAllVariants(settings, network, baseLocation, limitToWalkRadius, variants);
    // De-duplication runs on the combined list because two variants can return the same shop.
    QList<Place> ranked = rankPlaces(baseLocation, true, collected, purpose, trimmedQuery);
    if (shouldRetryBroaderYahooSearch(baseLocation, limitToWalkRadius, purpose, ranked)) {
        // The same variants and base are used again, so geo sorting stays; only dist is dropped.
        collected = co_await searchAllVariants(settings, network, baseLocation, false, variants);
        ranked = rankPlaces(baseLocation, true, collected, purpose, trimmedQuery);
    }
    // The inferred building goes in front before collapsing, so its group comes first.
    if (purpose == SearchPurpose::baseLocation)
        ranked = collapseBaseLocationCandidates(prependInferredBaseCandidate(trimmedQuery, ranked));
    co_return ranked;
}

} // namespace

// For example, a 403 reply gives "Exception: Yahoo API request failed: 403".
YahooApiRequestFailure::YahooApiRequestFailure(int statusCode)
    : Failure(QStringLiteral("Exception: Yahoo API request failed: %1").arg(statusCode)),
      m_statusCode(statusCode)
{
}

YahooLocalSearchService::YahooLocalSearchService(QString yahooApiKey, QString yahooProxyBaseUrl,
                                                 QNetworkAccessManager &network,
                                                 YahooTransportOptions options)
    : m_settings{std::move(yahooApiKey), std::move(yahooProxyBaseUrl), std::move(options)},
      m_network(&network)
{
}

// This is not a coroutine: runSearch receives copies, so the returned task never refers to this
// service.
QCoro::Task<QList<Place>> YahooLocalSearchService::search(std::optional<BaseLocation> baseLocation,
                                                          bool limitToWalkRadius, QString query,
                                                          SearchPurpose purpose)
{
    return runSearch(m_settings, m_network, std::move(baseLocation), limitToWalkRadius, std::move(query),
                     purpose);
}

QUrl YahooLocalSearchService::requestUrl(const std::optional<BaseLocation> &baseLocation,
                                         bool limitToWalkRadius, const QString &queryVariant) const
{
    return buildRequestUrl(m_settings, baseLocation, limitToWalkRadius, queryVariant);
}

// For a base-location query "  lunch  box " the variants are "lunch  box" and "lunchbox". A query
// with no inner white space gives a single variant, because its compact form equals the trimmed
// one. A lunch search always gets only the trimmed query.
QStringList YahooLocalSearchService::queryVariants(const QString &query, SearchPurpose purpose)
{
    const QString trimmed = trimUnicodeWhiteSpace(query).toString();
    QStringList variants{trimmed};
    if (purpose == SearchPurpose::baseLocation) {
        QString compact;
        compact.reserve(trimmed.size());
        for (const QChar c : trimmed) {
            if (!isEcmaScriptWhiteSpace(c.unicode()))
                compact.append(c);
        }
        if (!compact.isEmpty() && !variants.contains(compact))
            variants.append(compact);
    }
    return variants;
}

Json YahooLocalSearchService::firstMap(const Json &value)
{
    return firstYahooMap(value);
}

Place YahooLocalSearchService::placeFromFeature(const Json &feature, const QString &queryVariant,
                                                qsizetype featureIndex)
{
    return placeFromYahooFeature(feature, queryVariant, featureIndex);
}

} // namespace noonstride
