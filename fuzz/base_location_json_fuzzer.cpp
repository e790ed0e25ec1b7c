// BaseLocation::fromJson on arbitrary JSON, with the write/read round trip of what it accepts.

#include "json_round_trip.h"
#include "records/base_location.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    noonstride::fuzz::checkRoundTrip<noonstride::BaseLocation>(data, size);
    return 0;
}
