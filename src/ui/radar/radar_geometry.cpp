/*
 * Places candidates on the radar. Each candidate gets its distance and initial bearing from the
 * base, and is placed in that direction at a clamped fraction of the radius. Points that crowd
 * each other are then turned and pushed outward so they separate. buildRadarNodes combines these
 * steps, calling calculateBearingDegrees and radarPoint for each candidate.
 */
#include "radar_geometry.h"

#include "rules/distance_calculator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace noonstride {
namespace {

double toRadians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

double length(QPointF vector)
{
    return std::hypot(vector.x(), vector.y());
}

} // namespace

double calculateBearingDegrees(double targetLat, double targetLng, double originLat, double originLng)
{
    const double phi1 = toRadians(originLat);
    const double phi2 = toRadians(targetLat);
    const double deltaLambda = toRadians(targetLng - originLng);
    // atan2 gives degrees in (-180, 180], clockwise from north. A target due east of an origin on
    // the equator gives y = 1 and x = 0, so 90.
    const double y = std::sin(deltaLambda) * std::cos(phi2);
    const double x =
        std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(deltaLambda);
    const double theta = std::atan2(y, x) * 180.0 / std::numbers::pi;
    // fmod keeps the sign of its first operand, which is never negative here.
    return std::fmod(theta + 360.0, 360.0);
}

QPointF radarPoint(QPointF centre, double bearingDegrees, double distanceMeters, double radius)
{
    // A candidate at the base still sits radarMinimumRatio out, and one beyond radarScaleMeters
    // stays on the outer ring at radarEdgeRatio of the radius.
    const double ratio = std::clamp(distanceMeters / radarScaleMeters, radarMinimumRatio, 1.0);
    // Bearing 0 (north) points up, 90 (east) to the right.
    const double angle = toRadians(bearingDegrees - 90.0);
    const double r = radius * ratio * radarEdgeRatio;
    // Bearing 90 gives angle 0 and points right; bearing 0 gives sin(-90 degrees) = -1, which is
    // up because y grows downward.
    return {centre.x() + std::cos(angle) * r, centre.y() + std::sin(angle) * r};
}

QList<RadarNode> buildRadarNodes(const BaseLocation &baseLocation, QPointF centre,
                                 const QList<Place> &candidates,
                                 const std::optional<QString> &selectedPlaceId, double radius)
{
    QList<RadarNode> nodes;
    nodes.reserve(candidates.size());
    for (const Place &place : candidates) {
        const double distance =
            calculateDistanceMeters(place.lat(), place.lng(), baseLocation.lat(), baseLocation.lng());
        const double bearing =
            calculateBearingDegrees(place.lat(), place.lng(), baseLocation.lat(), baseLocation.lng());
        nodes.append({place, distance, radarPoint(centre, bearing, distance, radius), false});
    }

    const double overlapRadius = radarOverlapRatio * radius;
    // Moves are written to a copy, so the counting below always reads the first positions.
    QList<RadarNode> result = nodes;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        // Crowding is counted among the initial points only, so moving one dot never changes another's count.
        int k = 0;
        for (qsizetype j = 0; j < nodes.size(); ++j) {
            if (j != i && length(nodes[j].point - nodes[i].point) <= overlapRadius)
                ++k;
        }
        RadarNode &node = result[i];
        if (k == 0) {
            node.showLabel = true;
            continue;
        }
        // Odd counts turn one way and even counts the other, and more neighbours turn and push
        // further. k = 1 turns by -18 degrees and pushes 16 pixels out; k = 2 turns by +26 degrees
        // and pushes 22.
        const double sign = k % 2 == 1 ? -1.0 : 1.0;
        const double alpha = toRadians(sign * (8.0 * k + 10.0));
        const double push = 6.0 * k + 10.0;
        const QPointF v = nodes[i].point - centre;
        // With y downwards a positive angle turns clockwise on screen.
        const QPointF turned(v.x() * std::cos(alpha) - v.y() * std::sin(alpha),
                             v.x() * std::sin(alpha) + v.y() * std::cos(alpha));
        const double turnedLength = length(turned);
        // A dot exactly at the centre has no direction, so it is pushed straight up.
        const QPointF unit = turnedLength == 0.0 ? QPointF(0.0, -1.0) : turned / turnedLength;
        // The turn keeps the dot's distance from the centre and the push adds to it, so a crowded
        // dot ends farther out than its first position.
        node.point = centre + turned + unit * push;
        // A crowded dot keeps its label only when it is the selected place; an uncrowded one
        // always shows it.
        node.showLabel = selectedPlaceId.has_value() && *selectedPlaceId == node.place.id();
    }
    return result;
}

} // namespace noonstride
