#pragma once

#include "records/lunch_challenge_record.h"
#include "records/place.h"

namespace noonstride {

// The place a record was made for, rebuilt from its snapshot: what every screen shows for a record,
// never the stored place of the same identity. A snapshot that no longer reads as a place (written by
// another version, or damaged) still gives what it can: its identity and texts where they are texts, with
// the rest left at the defaults, so one bad record cannot take a list down.
Place recordPlace(const LunchChallengeRecord &record);

} // namespace noonstride
