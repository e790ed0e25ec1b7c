#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace noonstride {

// JSON value that keeps the order of object members as read or inserted.
using Json = nlohmann::ordered_json;

// Values nested deeper than this are refused where JSON comes from outside: writing such a value back
// as text (dump) recurses once per level and would exhaust the stack.
inline constexpr int maxReceivedJsonDepth = 256;

// `text` parsed, or a discarded value when it is not JSON or is nested deeper than maxReceivedJsonDepth.
inline Json parseReceivedJson(std::string_view text)
{
    bool tooDeep = false;
    Json value = Json::parse(
        text,
        [&tooDeep](int depth, Json::parse_event_t event, Json &) {
            if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
                depth >= maxReceivedJsonDepth)
                tooDeep = true;
            return !tooDeep;
        },
        false);
    return tooDeep ? Json(Json::value_t::discarded) : value;
}

} // namespace noonstride
