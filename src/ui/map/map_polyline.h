#pragma once

#include "map_layer_item.h"

#include <QList>
#include <QPointF>
#include <QVariantList>

namespace noonstride {

// A line through coordinates, as points in its own coordinates: it covers the whole map, and a Shape in
// it draws `points` (PathPolyline { path: line.points }) with whatever stroke the layer wants. For a
// dashed stroke the line fits the pattern to its length on screen (see fitDashPattern), so that it starts
// and ends on a whole dash at every zoom: the Shape takes `dashPattern` as it is.
class MapPolyline : public MapLayerItem
{
    Q_OBJECT
    QML_ELEMENT
    // A list of {latitude, longitude} objects.
    Q_PROPERTY(QVariantList path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QVariantList points READ points NOTIFY pointsChanged)
    // Length of the line on screen, in logical pixels.
    Q_PROPERTY(double screenLength READ screenLength NOTIFY pointsChanged)
    // Width of the stroke the Shape draws, in logical pixels: the unit of `dashPattern`.
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    // Dash and gap asked for, in logical pixels; no dash (0, the default) for a solid line.
    Q_PROPERTY(double dashLength READ dashLength WRITE setDashLength NOTIFY dashChanged)
    Q_PROPERTY(double gapLength READ gapLength WRITE setGapLength NOTIFY dashChanged)
    // [dash, gap] fitted to the line, in units of `strokeWidth` (what ShapePath.dashPattern takes);
    // empty for a solid stroke: no dash asked for, or a line too short for more than one dash (a line
    // of no length included, whose round caps make a dot).
    Q_PROPERTY(QList<qreal> dashPattern READ dashPattern NOTIFY dashPatternChanged)

public:
    explicit MapPolyline(QQuickItem *parent = nullptr);

    QVariantList path() const { return m_path; }
    void setPath(const QVariantList &path);
    QVariantList points() const;
    QList<QPointF> screenPoints() const { return m_points; }
    double screenLength() const;
    double strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(double width);
    double dashLength() const { return m_dashLength; }
    void setDashLength(double length);
    double gapLength() const { return m_gapLength; }
    void setGapLength(double length);
    QList<qreal> dashPattern() const { return m_dashPattern; }

signals:
    void pathChanged();
    void pointsChanged();
    void strokeWidthChanged();
    void dashChanged();
    void dashPatternChanged();

protected:
    void relayout() override;

private:
    void updateDashPattern();

    QVariantList m_path;
    QList<QPointF> m_points;
    double m_strokeWidth = 1.0;
    double m_dashLength = 0.0;
    double m_gapLength = 0.0;
    QList<qreal> m_dashPattern;
};

} // namespace noonstride
