#pragma once

// What the radar view decides besides the dots' positions: the square it draws in, its texts, the look of
// a dot and the background's geometry. The QML files only place what these return.
#include "radar_geometry.h"

#include <QColor>
#include <QGradientStops>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>
#include <optional>

namespace noonstride {

// Colours that code the kind of point, for the dots and the legend alike.
inline constexpr QRgb radarBaseRgb = 0xFFB4FFF0;
inline constexpr QRgb radarCandidateRgb = 0xFF4ADE80;
inline constexpr QRgb radarSelectedRgb = 0xFFF97316;

struct RadarLegendEntry
{
    QString label;
    QColor color;

    bool operator==(const RadarLegendEntry &) const = default;
};

// Base, Candidate, Selected, in this order.
QList<RadarLegendEntry> radarLegendEntries();

// The caption at the header's right end. The dots are scaled to radarScaleMeters all the same.
QString radarRangeCaption();

// "Tracking " and the name of the first candidate whose id is the selected one, or the call to tap a
// candidate when none is.
QString radarHeaderTitle(const QList<Place> &candidates, const std::optional<QString> &selectedPlaceId);

// Whole metres (halves away from zero) directly followed by "m", as in "412m".
QString formatDistanceMeters(double meters);

// The largest square that fits the available area, centred in it.
QRectF radarSquare(QSizeF available);

// A blip's box is this wide and high, its dot at the box's centre.
inline constexpr double radarBlipBoxSize = 56.0;
// The top-left corner of the blip box whose dot sits on `point`.
QPointF radarBlipTopLeft(QPointF point);
// A blip's label is at most this wide, cut with an ellipsis.
inline constexpr double radarLabelMaxWidth = 80.0;

bool isRadarPlaceSelected(const Place &place, const std::optional<QString> &selectedPlaceId);
// The selected place always shows its name and distance; the others when their node allows it.
bool radarBlipShowsLabel(const RadarNode &node, bool isSelected);

// A dot: its solid diameter, the reach of its glow beyond the dot, and its colour.
struct RadarDotStyle
{
    double diameter = 0.0;
    double glowRadius = 0.0;
    QColor color;

    bool operator==(const RadarDotStyle &) const = default;
};
RadarDotStyle radarBlipDotStyle(bool isSelected);
RadarDotStyle radarBaseDotStyle();
// Opacity of a dot's glow at the dot's edge.
inline constexpr double radarGlowOpacity = 0.65;
// Stops of the radial gradient that draws a dot with its glow, for a gradient whose radius is
// diameter / 2 + glowRadius: solid inside the dot, then a soft fall-off to transparent.
QGradientStops radarDotStops(const RadarDotStyle &style, double glowOpacity = radarGlowOpacity);

// The background of a square of this size: centre, radius, the four ring radii and the cross lines.
struct RadarBackdrop
{
    QPointF centre;
    double radius = 0.0;
    std::array<double, 4> ringRadii{};
    QLineF vertical;
    QLineF horizontal;

    bool operator==(const RadarBackdrop &) const = default;
};
RadarBackdrop radarBackdrop(QSizeF size);

// One stop of the still beam: a fraction of the full turn clockwise from east and the beam's strength
// there, from 0 (transparent) to 1 (brightest).
struct RadarBeamStop
{
    double turn = 0.0;
    double strength = 0.0;

    bool operator==(const RadarBeamStop &) const = default;
};
// Transparent at east, brightest at 0.08 of the turn, faint at 0.16, transparent from 0.22 on.
QList<RadarBeamStop> radarBeamStops();
// Stops for a QConicalGradient starting at angle 0 (east). That gradient runs counter-clockwise on
// screen, so the clockwise stops are mirrored; `peak` is the colour at strength 1.
QGradientStops radarBeamGradientStops(const QList<RadarBeamStop> &stops, const QColor &peak);

} // namespace noonstride
