#include "distance_calculator.h"

#include <algorithm>
#include <cmath>

namespace noonstride {
namespace {

constexpr double pi = 3.141592653589793;
constexpr double earthRadiusMeters = 6371000.0;

double toRadians(double degrees)
{
    return degrees * pi / 180.0;
}

double sinSquared(double radians)
{
    const double sine = std::sin(radians);
    return sine * sine;
}

} // namespace

double calculateDistanceMeters(double lat1, double lng1, double lat2, double lng2)
{
    const double dPhi = toRadians(lat1 - lat2);
    const double dLambda = toRadians(lng1 - lng2);
    const double phi1 = toRadians(lat1);
    const double phi2 = toRadians(lat2);
    // Grouped exactly as the haversine formula reads, sin² as one factor: another grouping rounds
    // differently in the last bit for some point pairs.
    const double term = sinSquared(dPhi / 2) + std::cos(phi2) * std::cos(phi1) * sinSquared(dLambda / 2);
    // Within about 0.1 m of the antipode the term rounds just above 1, and √(1 − a) would be NaN. Only
    // such values change: in [0, 1] the clamp is the identity.
    const double a = std::clamp(term, 0.0, 1.0);
    return 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a)) * earthRadiusMeters;
}

} // namespace noonstride
