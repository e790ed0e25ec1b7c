#pragma once

#include "search_proxy.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace noonstride::server {

// The catalogue compiled into the server (demo/catalogue.json).
extern const std::string_view embeddedDemoCatalogue;

// Folds text for matching: ASCII letters to lower case, full-width ASCII and the ideographic space to
// their plain forms, hiragana to katakana.
std::string foldForSearch(std::string_view utf8);

// Invented lunch places and office buildings, searched the way the Yahoo local search service
// answers: every word of "query" must occur in a feature's name, reading, address, genres, buildings,
// catch copy or stations; "lat"/"lon" with "dist" (km, default 20) keep the features that near;
// "sort=geo" orders them by distance; "results" (1-100, default 10) and "start" page them. The features
// are answered as they are stored, in the Yahoo reply shape.
class DemoCatalogue : public PlaceSearchBackend
{
public:
    // Fails with std::runtime_error naming the first feature that is not in the Yahoo shape.
    static DemoCatalogue fromJson(std::string_view text);

    SearchReply search(const QueryParameters &parameters) override;

    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry
    {
        nlohmann::ordered_json feature;
        double lat = 0;
        double lon = 0;
        std::string searchText;
    };
    std::vector<Entry> m_entries;
};

// Great-circle distance in kilometres (mean Earth radius 6371.0088 km).
double distanceKilometres(double lat1, double lon1, double lat2, double lon2);

} // namespace noonstride::server
