#pragma once

// Where the Map tab's parts stand for the width available to them.
namespace noonstride {

// From this width on the two mode cards stand side by side, below it one above the other.
inline constexpr double modeCardsSideBySideMinWidth = 640.0;
// From this width on the map and the radar stand side by side, below it the map above the radar.
inline constexpr double mapBesideRadarMinWidth = 900.0;

bool modeCardsSideBySide(double availableWidth);

// The map and the radar: side by side, the map three fifths and the radar two fifths of the width left
// beside the gap, both 420 high; stacked, each the whole width and 320 high.
struct MapOverviewLayout
{
    bool sideBySide = false;
    double mapWidth = 0.0;
    double radarWidth = 0.0;
    double height = 0.0;

    bool operator==(const MapOverviewLayout &) const = default;
};
MapOverviewLayout mapOverviewLayout(double availableWidth, double gap);

} // namespace noonstride
