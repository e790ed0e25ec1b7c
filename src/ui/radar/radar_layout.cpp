/*
 * Stateless helpers that the radar's QML and its painted items call to decide everything except
 * where a dot sits: the legend, the header and range texts, distance labels, the square to draw
 * in, the blip box and label rules, dot sizes and colours with their glow gradient, the backdrop's
 * rings and cross, and the beam's conical gradient. No function keeps state between calls, so they
 * can be called in any order and as often as the view repaints.
 */
#include "radar_layout.h"

#include <algorithm>
#include <cmath>

namespace noonstride {

QList<RadarLegendEntry> radarLegendEntries()
{
    return {
        {QStringLiteral("Base"), QColor::fromRgba(radarBaseRgb)},
        {QStringLiteral("Candidate"), QColor::fromRgba(radarCandidateRgb)},
        {QStringLiteral("Selected"), QColor::fromRgba(radarSelectedRgb)},
    };
}

QString radarRangeCaption()
{
    return QStringLiteral("5 km radius");
}

QString radarHeaderTitle(const QList<Place> &candidates, const std::optional<QString> &selectedPlaceId)
{
    // An id that matches none of the candidates falls through to the prompt, just as no selection
    // does.
    if (selectedPlaceId) {
        const auto selected = std::find_if(candidates.cbegin(), candidates.cend(), [&](const Place &place) {
            return place.id() == *selectedPlaceId;
        });
        if (selected != candidates.cend())
            return QStringLiteral("Tracking ") + selected->name();
    }
    return QStringLiteral("候補をタップして追跡");
}

QString formatDistanceMeters(double meters)
{
    // std::round takes halves away from zero; adding 0.0 turns a rounded -0 into 0.
    return QString::number(std::round(meters) + 0.0, 'f', 0) + QLatin1Char('m');
}

QRectF radarSquare(QSizeF available)
{
    // Example: 300 by 200 gives a side of 200 and the square (50, 0, 200, 200); negative sizes
    // clamp the side to 0.
    const double side = std::max(0.0, std::min(available.width(), available.height()));
    return {(available.width() - side) / 2.0, (available.height() - side) / 2.0, side, side};
}

QPointF radarBlipTopLeft(QPointF point)
{
    // With the 56-pixel box, a dot at (100, 100) gives a box whose top-left corner is (72, 72).
    return point - QPointF(radarBlipBoxSize / 2.0, radarBlipBoxSize / 2.0);
}

bool isRadarPlaceSelected(const Place &place, const std::optional<QString> &selectedPlaceId)
{
    return selectedPlaceId.has_value() && *selectedPlaceId == place.id();
}

bool radarBlipShowsLabel(const RadarNode &node, bool isSelected)
{
    return isSelected || node.showLabel;
}

RadarDotStyle radarBlipDotStyle(bool isSelected)
{
    // The selected blip is larger, with a wider glow than a candidate's.
    if (isSelected)
        return {18.0, 20.0, QColor::fromRgba(radarSelectedRgb)};
    return {12.0, 12.0, QColor::fromRgba(radarCandidateRgb)};
}

RadarDotStyle radarBaseDotStyle()
{
    return {18.0, 16.0, QColor::fromRgba(radarBaseRgb)};
}

QGradientStops radarDotStops(const RadarDotStyle &style, double glowOpacity)
{
    QGradientStops stops;
    // The gradient's radius; stop positions are fractions of it. Example: the selected blip has 9
    // + 20 = 29, so the dot's edge lies at 9 / 29, about 0.31.
    const double outer = style.diameter / 2.0 + style.glowRadius;
    // A zero-sized style yields no stops.
    if (outer <= 0.0)
        return stops;
    const double edge = style.diameter / 2.0 / outer;
    QColor solid = style.color;
    stops.append({0.0, solid});
    stops.append({edge, solid});
    // With no glow the dot fills the whole gradient and needs no halo.
    if (edge >= 1.0)
        return stops;
    // A blurred halo: strongest at the dot's edge, falling off like a Gaussian to nothing at the rim.
    constexpr int steps = 6;
    for (int i = 0; i <= steps; ++i) {
        const double s = double(i) / steps;
        QColor halo = style.color;
        // The last stop is forced to fully transparent. Example: at s = 0.5 the alpha is alpha ×
        // 0.65 × e^-1, about 0.24 of the colour's own alpha.
        halo.setAlphaF(float(i == steps ? 0.0 : style.color.alphaF() * glowOpacity * std::exp(-4.0 * s * s)));
        // The first halo stop sits just outside the dot, so the dot keeps a crisp edge.
        stops.append({i == 0 ? std::min(1.0, edge + 1e-6) : edge + (1.0 - edge) * s, halo});
    }
    return stops;
}

RadarBackdrop radarBackdrop(QSizeF size)
{
    RadarBackdrop backdrop;
    backdrop.centre = {size.width() / 2.0, size.height() / 2.0};
    // The radius comes from the width alone, so the rings and beam fit only when the item is
    // square, as radarSquare makes it; a 200-wide square gives rings of 25, 50, 75 and 100.
    backdrop.radius = size.width() / 2.0;
    backdrop.ringRadii = {0.25 * backdrop.radius, 0.5 * backdrop.radius, 0.75 * backdrop.radius,
                          backdrop.radius};
    backdrop.vertical = {backdrop.centre.x(), 0.0, backdrop.centre.x(), size.height()};
    backdrop.horizontal = {0.0, backdrop.centre.y(), size.width(), backdrop.centre.y()};
    return backdrop;
}

QList<RadarBeamStop> radarBeamStops()
{
    return {{0.0, 0.0}, {0.08, 1.0}, {0.16, 0.25}, {0.22, 0.0}, {1.0, 0.0}};
}

QGradientStops radarBeamGradientStops(const QList<RadarBeamStop> &stops, const QColor &peak)
{
    QGradientStops result;
    result.reserve(stops.size());
    for (const RadarBeamStop &stop : stops) {
        QColor color = peak;
        color.setAlphaF(float(peak.alphaF() * stop.strength));
        // Mirroring reverses the order of the stops: a turn of 0.08 lands at 0.92, and 0 lands at
        // 1.
        result.append({1.0 - stop.turn, color});
    }
    // Sorting puts the positions back in ascending order, as a QGradient expects, e.g. 0, 0.78,
    // 0.84, 0.92, 1.
    std::sort(result.begin(), result.end(),
              [](const QGradientStop &a, const QGradientStop &b) { return a.first < b.first; });
    return result;
}

} // namespace noonstride
