/*
 * Maps an available width to the Map tab's arrangement.
 */
#include "map_tab_layout.h"

#include <algorithm>

namespace noonstride {

bool modeCardsSideBySide(double availableWidth)
{
    return availableWidth >= modeCardsSideBySideMinWidth;
}

MapOverviewLayout mapOverviewLayout(double availableWidth, double gap)
{
    // Negative widths count as zero.
    const double width = std::max(0.0, availableWidth);
    if (width < mapBesideRadarMinWidth)
        return {.sideBySide = false, .mapWidth = width, .radarWidth = width, .height = 320.0};
    // Example: width 1000 and gap 20 give 980 shared, a 588 map and a 392 radar.
    const double shared = std::max(0.0, width - gap);
    return {.sideBySide = true,
            .mapWidth = shared * 3.0 / 5.0,
            .radarWidth = shared * 2.0 / 5.0,
            .height = 420.0};
}

} // namespace noonstride
