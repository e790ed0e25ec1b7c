#pragma once

namespace noonstride {

// Great-circle (haversine) distance in metres on a sphere of radius 6,371,000 m, not rounded.
double calculateDistanceMeters(double lat1, double lng1, double lat2, double lng2);

} // namespace noonstride
