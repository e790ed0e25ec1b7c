#pragma once

#include <QtGlobal>

namespace noonstride {

// The version of the difficulty formula written into every saved or re-scored record.
inline constexpr qint64 currentScoreVersion = 2;

// A record scored with another formula version (older or newer) is outdated.
inline bool isScoreOutdated(qint64 scoreVersion)
{
    return scoreVersion != currentScoreVersion;
}

} // namespace noonstride
