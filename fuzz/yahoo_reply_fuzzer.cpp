// The Yahoo reply path on arbitrary bytes: the body decoded as the service declares it (JSON, UTF-8),
// its features turned into places, and these ranked for both search purposes, de-duplicated and, for a
// base search, grouped into buildings. Only the client's format failure may end it. Every place found
// must have a stored form (it may be saved as a lunch place), there are never more than the bound of
// features per reply, and a base search gives at most one candidate more than the places it ranked.
//
// Run with libFuzzer's per-input time limit (-timeout=2) and long inputs (-max_len=200000): a quadratic
// step in the path then shows as a timeout.

#include "records/errors.h"
#include "services/search/base_location_candidates.h"
#include "services/search/place_ranking.h"
#include "services/search/yahoo_reply.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace noonstride;

namespace {

[[noreturn]] void finding(const char *what)
{
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

const BaseLocation
    base({.id = QStringLiteral("base-1"), .name = QStringLiteral("本社"), .lat = 35.68968, .lng = 139.69173});

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<Place> places;
    try {
        places = placesFromYahooReply(decodeYahooReplyText(body, "application/json; charset=UTF-8"),
                                      QStringLiteral("ラーメン"));
    } catch (const YahooResponseFormatFailure &) {
        return 0;
    }
    if (places.size() > maxYahooFeaturesPerReply)
        finding("more places than the bound of features per reply");
    for (const Place &place : places) {
        try {
            (void)place.toJson().dump();
        } catch (const std::exception &error) {
            std::fprintf(stderr, "%s\n", error.what());
            finding("a place from the reply has no stored form");
        }
    }

    const QList<Place> lunch =
        rankPlaces(base, true, places, SearchPurpose::lunchPlace, QStringLiteral("ラーメン"));
    if (lunch.size() > places.size())
        finding("ranking made places");
    const QString query = places.isEmpty() ? QStringLiteral("x") : places.first().name();
    const QList<Place> ranked = rankPlaces(std::nullopt, true, places, SearchPurpose::baseLocation, query);
    const QList<Place> buildings =
        collapseBaseLocationCandidates(prependInferredBaseCandidate(query, ranked));
    if (buildings.size() > ranked.size() + 1)
        finding("grouping made candidates");
    return 0;
}
