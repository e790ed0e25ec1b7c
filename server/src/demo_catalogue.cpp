/*
 * Loads a catalogue of search features in the reply's own shape and answers search queries from
 * it. fromJson checks each feature for a name, a Gid, "lon,lat" coordinates and a Property object,
 * and stores the feature with its coordinates and its folded search text. search validates the
 * query parameters and keeps the entries whose text holds every folded query word and, when a
 * centre is given, that lie within dist km. It can sort the kept entries by distance, then pages
 * them by start and results into a JSON body. The catalogue text and the query words go through
 * the same foldForSearch, so they compare as plain substrings.
 */
#include "demo_catalogue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>

namespace noonstride::server {

namespace {

using Json = nlohmann::ordered_json;

constexpr double defaultDistanceKilometres = 20.0;
constexpr int defaultResults = 10;
constexpr int maxResults = 100;

// Writes one code point as 1 to 4 bytes. For example U+30E9 is below 0x10000, so it takes three
// bytes: 0xE0|0x3 = E3, 0x80|0x03 = 83, 0x80|0x29 = A9.
void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 sequence at `i`; a broken one reads as U+FFFD, one byte long.
char32_t nextCodePoint(std::string_view text, std::size_t &i)
{
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    // The length comes from the lead byte's pattern: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx
    // gives 3 and 11110xxx gives 4. Continuation bytes and 0xF8 or above give 0, which reads as
    // broken.
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    // A sequence cut off by the end of the text also counts as broken. Stepping one byte lets the
    // bytes after it be decoded on their own.
    if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
        ++i;
        return U'\uFFFD';
    }
    // The mask keeps the lead byte's payload bits. For length 3 it is 0x3F >> 2 = 0x0F, the four x
    // bits of 1110xxxx.
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + static_cast<std::size_t>(k));
        // Only the lead byte is used up here, so the byte that broke the sequence is read again as
        // the start of the next one.
        if ((next & 0xC0) != 0x80) {
            ++i;
            return U'\uFFFD';
        }
        c = (c << 6) | (next & 0x3F);
    }
    i += static_cast<std::size_t>(length);
    return c;
}

// from_chars must use up the whole text and accepts no leading '+' or space. An infinity or NaN it
// parses is refused as well.
std::optional<double> parseNumber(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> parseInteger(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Splits on spaces, tabs, CR and LF, skipping empty pieces. For example "a  b" gives the pieces a
// and b. The min with size turns npos into the end of the text.
std::vector<std::string> words(const std::string &folded)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < folded.size()) {
        const std::size_t end = std::min(folded.find_first_of(" \t\r\n", start), folded.size());
        if (end > start)
            result.push_back(folded.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

const std::string *parameter(const QueryParameters &parameters, const char *name)
{
    const auto it = parameters.find(name);
    return it == parameters.end() ? nullptr : &it->second;
}

// Each string ends with a newline. Query words are split on newlines, so they never hold one, and
// a word therefore never matches across two fields.
void collectText(const Json &value, std::string &out)
{
    if (value.is_string()) {
        out += value.get<std::string>();
        out += '\n';
    }
}

// Gathers the feature's name, reading, address, catch copy, genre and station names, and the
// building name whether Building is an object or a list. Values of any other type are skipped.
// Folding happens once at load, so a search only does substring lookups.
std::string searchTextOf(const Json &feature)
{
    std::string text;
    collectText(feature.value("Name", Json()), text);
    const Json property = feature.value("Property", Json::object());
    for (const char *key : {"Yomi", "Address", "CatchCopy"})
        collectText(property.value(key, Json()), text);
    for (const char *list : {"Genre", "Station"}) {
        const Json entries = property.value(list, Json::array());
        for (const Json &entry : entries)
            if (entry.is_object())
                collectText(entry.value("Name", Json()), text);
    }
    const Json building = property.value("Building", Json());
    if (building.is_object())
        collectText(building.value("Name", Json()), text);
    if (building.is_array())
        for (const Json &entry : building)
            if (entry.is_object())
                collectText(entry.value("Name", Json()), text);
    return foldForSearch(text);
}

} // namespace

// Full-width ASCII and the ideographic space are folded before case, so U+FF21 becomes 'A' and
// then 'a'. Hiragana U+3041 to U+3096 moves up by 0x60 to the matching katakana.
std::string foldForSearch(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t c = nextCodePoint(utf8, i);
        if (c >= U'\uFF01' && c <= U'\uFF5E')
            c = c - 0xFF01 + 0x21; // full-width ASCII
        else if (c == U'\u3000')
            c = U' ';
        else if (c >= U'\u3041' && c <= U'\u3096')
            c += 0x60; // hiragana to katakana
        if (c >= U'A' && c <= U'Z')
            c += 0x20;
        appendUtf8(out, c);
    }
    return out;
}

// Haversine distance with a mean Earth radius in km. The min with 1.0 keeps rounding on nearly
// opposite points from giving asin a value above 1, which would return NaN.
double distanceKilometres(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double radius = 6371.0088;
    constexpr double toRadians = std::numbers::pi / 180.0;
    const double dLat = (lat2 - lat1) * toRadians;
    const double dLon = (lon2 - lon1) * toRadians;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(lat1 * toRadians) *
                                                                   std::cos(lat2 * toRadians) *
                                                                   std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * radius * std::asin(std::min(1.0, std::sqrt(a)));
}

DemoCatalogue DemoCatalogue::fromJson(std::string_view text)
{
    // Parsing without exceptions gives a discarded value on malformed text. That value fails the
    // is_object check, so bad JSON and a wrong shape raise the same error.
    const Json document = Json::parse(text, nullptr, false);
    if (!document.is_object() || !document.contains("Feature") || !document["Feature"].is_array())
        throw std::runtime_error("the catalogue is not an object with a \"Feature\" list");
    DemoCatalogue catalogue;
    for (const Json &feature : document["Feature"]) {
        const std::string name = feature.is_object() ? feature.value("Name", std::string()) : std::string();
        const auto fail = [&](const char *why) {
            throw std::runtime_error("catalogue feature \"" + name + "\": " + why);
        };
        if (!feature.is_object() || name.empty())
            fail("not an object with a name");
        if (!feature.contains("Gid") || !feature["Gid"].is_string())
            fail("no \"Gid\"");
        const Json geometry = feature.value("Geometry", Json());
        if (!geometry.is_object() || !geometry.contains("Coordinates") ||
            !geometry["Coordinates"].is_string())
            fail("no \"Geometry\".\"Coordinates\"");
        const std::string coordinates = geometry["Coordinates"].get<std::string>();
        // The order is longitude first. For example "139.69,35.68" gives lon 139.69 and lat 35.68.
        // Without a comma, lon is parsed from the whole text and lat stays empty, so the feature
        // fails.
        const std::size_t comma = coordinates.find(',');
        const auto lon = parseNumber(std::string_view(coordinates).substr(0, comma));
        const auto lat = comma == std::string::npos
                             ? std::nullopt
                             : parseNumber(std::string_view(coordinates).substr(comma + 1));
        if (!lat || !lon || std::abs(*lat) > 90 || std::abs(*lon) > 180)
            fail("coordinates are not \"lon,lat\"");
        if (!feature.contains("Property") || !feature["Property"].is_object())
            fail("no \"Property\" object");
        catalogue.m_entries.push_back(
            Entry{.feature = feature, .lat = *lat, .lon = *lon, .searchText = searchTextOf(feature)});
    }
    return catalogue;
}

SearchReply DemoCatalogue::search(const QueryParameters &parameters)
{
    // A missing output parameter is accepted; only a value other than json is refused.
    if (const std::string *output = parameter(parameters, "output"); output && *output != "json")
        return searchError(400, "Only output=json is served.");

    const std::string *latText = parameter(parameters, "lat");
    const std::string *lonText = parameter(parameters, "lon");
    std::optional<std::pair<double, double>> centre;
    // Giving only one of lat and lon is an error. Giving neither means no distance filter, and
    // every distance stays 0.
    if (latText || lonText) {
        const auto lat = latText ? parseNumber(*latText) : std::nullopt;
        const auto lon = lonText ? parseNumber(*lonText) : std::nullopt;
        if (!lat || !lon || std::abs(*lat) > 90 || std::abs(*lon) > 180)
            return searchError(400, "lat and lon must be given together as decimal degrees.");
        centre = std::pair(*lat, *lon);
    }
    double maxDistance = defaultDistanceKilometres;
    if (const std::string *dist = parameter(parameters, "dist")) {
        const auto value = parseNumber(*dist);
        // The default of 20 km is also the upper bound, so dist can only narrow the search.
        if (!value || *value <= 0 || *value > defaultDistanceKilometres)
            return searchError(400, "dist must be a distance in km, above 0 and at most 20.");
        maxDistance = *value;
    }
    int results = defaultResults;
    if (const std::string *text = parameter(parameters, "results")) {
        const auto value = parseInteger(*text);
        if (!value || *value < 1 || *value > maxResults)
            return searchError(400, "results must be a whole number from 1 to 100.");
        results = *value;
    }
    int start = 1;
    if (const std::string *text = parameter(parameters, "start")) {
        const auto value = parseInteger(*text);
        if (!value || *value < 1)
            return searchError(400, "start must be a whole number from 1.");
        start = *value;
    }
    const std::string *sort = parameter(parameters, "sort");
    const std::string *query = parameter(parameters, "query");
    // With no query there are no words, and all_of over an empty list is true, so every entry
    // passes the text filter.
    const std::vector<std::string> terms = words(foldForSearch(query ? *query : std::string()));

    struct Match
    {
        const Entry *entry;
        double distance;
    };
    std::vector<Match> matches;
    for (const Entry &entry : m_entries) {
        const bool textMatches = std::ranges::all_of(
            terms, [&](const std::string &term) { return entry.searchText.find(term) != std::string::npos; });
        if (!textMatches)
            continue;
        double distance = 0;
        if (centre) {
            distance = distanceKilometres(centre->first, centre->second, entry.lat, entry.lon);
            if (distance > maxDistance)
                continue;
        }
        matches.push_back(Match{&entry, distance});
    }
    // Distance sorting applies only when a centre was given. The sort is stable, so entries at
    // equal distance keep catalogue order, and without it the reply follows catalogue order.
    if (centre && sort && *sort == "geo")
        std::ranges::stable_sort(matches, {}, &Match::distance);

    Json reply = Json::object();
    const std::size_t total = matches.size();
    // start is 1-based. For example, with 25 matches, start 21 and results 10, first is 20 and
    // count is 5. A start past the end gives count 0, and then Feature is left out while Total
    // still reports all matches.
    const std::size_t first = std::min(total, static_cast<std::size_t>(start - 1));
    const std::size_t count = std::min(total - first, static_cast<std::size_t>(results));
    reply["ResultInfo"] = Json{{"Count", count},    {"Total", total},  {"Start", start},  {"Status", 200},
                               {"Description", ""}, {"Copyright", ""}, {"Latency", 0.001}};
    if (count > 0) {
        Json features = Json::array();
        for (std::size_t i = first; i < first + count; ++i)
            features.push_back(matches[i].entry->feature);
        reply["Feature"] = std::move(features);
    }
    return SearchReply{.status = 200,
                       .contentType = "application/json; charset=UTF-8",
                       .body = reply.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

} // namespace noonstride::server
