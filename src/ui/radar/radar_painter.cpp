/*
 * Two Qt Quick painted items for the radar card. RadarPainter asks radar_layout for the backdrop
 * geometry and beam stops each time it paints, then draws the rings, the cross and the beam over
 * them. RadarDot keeps a colour, a diameter and a glow radius; changing any of them restyles the
 * item, which resizes its implicit size, schedules a repaint and emits the one shared styleChanged
 * signal. Its paint draws the glow gradient and then the solid dot on top.
 */
#include "radar_painter.h"

#include "radar_layout.h"

#include <QConicalGradient>
#include <QPainter>
#include <QRadialGradient>

namespace noonstride {

RadarPainter::RadarPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

QColor RadarPainter::ringColor()
{
    return QColor::fromRgbF(0.71f, 1.0f, 0.94f, 0.34f);
}

QColor RadarPainter::crossLineColor()
{
    return QColor::fromRgbF(0.71f, 1.0f, 0.94f, 0.16f);
}

QColor RadarPainter::beamColor()
{
    return QColor::fromRgbF(0.29f, 0.87f, 0.5f, 0.5f);
}

void RadarPainter::paint(QPainter *painter)
{
    const RadarBackdrop backdrop = radarBackdrop(size());
    // An item of zero or negative width draws nothing.
    if (backdrop.radius <= 0.0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);

    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(ringColor(), 1.2));
    for (double radius : backdrop.ringRadii)
        painter->drawEllipse(backdrop.centre, radius, radius);

    painter->setPen(QPen(crossLineColor(), 1.0));
    painter->drawLine(backdrop.vertical);
    painter->drawLine(backdrop.horizontal);

    QConicalGradient beam(backdrop.centre, 0.0);
    beam.setStops(radarBeamGradientStops(radarBeamStops(), beamColor()));
    painter->setPen(Qt::NoPen);
    painter->setBrush(beam);
    // The beam fills the whole outer disc and is drawn last, so it lies over the rings; where its
    // gradient is transparent, the rings show through.
    painter->drawEllipse(backdrop.centre, backdrop.radius, backdrop.radius);
}

RadarDot::RadarDot(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // Restyling here gives the default implicit size of 12 + 2 × 12 = 36 before QML sets anything.
    restyle();
}

void RadarDot::setColor(const QColor &color)
{
    // An unchanged value returns early, without a repaint or a signal; the other setters do the
    // same.
    if (color == m_color)
        return;
    m_color = color;
    restyle();
}

void RadarDot::setDiameter(double diameter)
{
    if (diameter == m_diameter)
        return;
    m_diameter = diameter;
    restyle();
}

void RadarDot::setGlowRadius(double glowRadius)
{
    if (glowRadius == m_glowRadius)
        return;
    m_glowRadius = glowRadius;
    restyle();
}

void RadarDot::restyle()
{
    // The glow reaches beyond the dot on both sides, hence twice the glow radius.
    const double extent = m_diameter + 2.0 * m_glowRadius;
    setImplicitSize(extent, extent);
    update();
    // One signal serves all three properties, so bindings on any of them are re-read.
    emit styleChanged();
}

void RadarDot::paint(QPainter *painter)
{
    const RadarDotStyle style{m_diameter, m_glowRadius, m_color};
    // This is the gradient radius that radarDotStops assumes for its stop positions.
    const double outer = m_diameter / 2.0 + m_glowRadius;
    if (outer <= 0.0)
        return;
    // The centre is taken from the actual item size, so a larger item keeps the dot in its middle.
    const QPointF centre(width() / 2.0, height() / 2.0);
    painter->setRenderHint(QPainter::Antialiasing);
    QRadialGradient gradient(centre, outer);
    gradient.setStops(radarDotStops(style));
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawEllipse(centre, outer, outer);
    // The solid dot once more on top, so that its edge stays crisp at any size.
    painter->setBrush(m_color);
    painter->drawEllipse(centre, m_diameter / 2.0, m_diameter / 2.0);
}

} // namespace noonstride
