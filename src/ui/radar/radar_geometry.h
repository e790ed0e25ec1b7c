#pragma once

#include "records/base_location.h"
#include "records/place.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <optional>

namespace noonstride {

// One candidate as the radar draws it.
struct RadarNode
{
    Place place;
    // Straight-line distance from the base.
    double distanceMeters = 0.0;
    // Inside the radar square, logical pixels, origin at its top-left corner, y downwards.
    QPointF point;
    // Whether the name and distance are written under the dot.
    bool showLabel = false;

    bool operator==(const RadarNode &) const = default;
};

// Distances at and beyond this many metres sit on the radar's outer edge.
inline constexpr double radarScaleMeters = 3750.0;
// Nearer places are kept this fraction of the scale away from the centre, so that they stay visible.
inline constexpr double radarMinimumRatio = 0.08;
// The outer edge, as a fraction of the radius: just inside the outermost ring.
inline constexpr double radarEdgeRatio = 0.92;
// Initial points at most this fraction of the radius apart count as overlapping.
inline constexpr double radarOverlapRatio = 0.14;

// Initial great-circle bearing of the target as seen from the origin, degrees clockwise from north, in
// [0, 360). Identical points give 0 (north).
double calculateBearingDegrees(double targetLat, double targetLng, double originLat, double originLng);

// The point for a place in that direction (north up, east right) and at that distance.
QPointF radarPoint(QPointF centre, double bearingDegrees, double distanceMeters, double radius);

// One node per candidate, in the candidates' order. Dots whose initial points crowd each other are
// turned and pushed outwards by how many others crowd them, and then show their label only when selected.
QList<RadarNode> buildRadarNodes(const BaseLocation &baseLocation, QPointF centre,
                                 const QList<Place> &candidates,
                                 const std::optional<QString> &selectedPlaceId, double radius);

} // namespace noonstride
