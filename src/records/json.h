#pragma once

#include <nlohmann/json.hpp>

namespace noonstride {

// JSON value that keeps the order of object members as read or inserted.
using Json = nlohmann::ordered_json;

} // namespace noonstride
