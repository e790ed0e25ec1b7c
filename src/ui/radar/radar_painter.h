#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace noonstride {

// The radar's background on its square: four rings, a cross through the centre and a still beam of light
// from east to nearly south. Geometry from radarBackdrop and radarBeamStops.
class RadarPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit RadarPainter(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    // Decorative colours of the dark card's background.
    static QColor ringColor();
    static QColor crossLineColor();
    static QColor beamColor();
};

// A round dot with a soft glow of its own colour, centred in the item. The item must be at least
// diameter + 2 * glowRadius wide and high for the glow to show whole (implicitWidth/Height are that).
class RadarDot : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY styleChanged)
    Q_PROPERTY(double diameter READ diameter WRITE setDiameter NOTIFY styleChanged)
    Q_PROPERTY(double glowRadius READ glowRadius WRITE setGlowRadius NOTIFY styleChanged)

public:
    explicit RadarDot(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    double diameter() const { return m_diameter; }
    void setDiameter(double diameter);
    double glowRadius() const { return m_glowRadius; }
    void setGlowRadius(double glowRadius);

    void paint(QPainter *painter) override;

signals:
    void styleChanged();

private:
    void restyle();

    QColor m_color = Qt::white;
    double m_diameter = 12.0;
    double m_glowRadius = 12.0;
};

} // namespace noonstride
