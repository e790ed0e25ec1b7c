#pragma once

#include "map_layer_item.h"

#include <QList>
#include <QPointF>
#include <QVariantList>

namespace noonstride {

// A line through coordinates, as points in its own coordinates: it covers the whole map, and a Shape in
// it draws `points` (PathPolyline { path: line.points }) with whatever stroke the layer wants.
class MapPolyline : public MapLayerItem
{
    Q_OBJECT
    QML_ELEMENT
    // A list of {latitude, longitude} objects.
    Q_PROPERTY(QVariantList path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QVariantList points READ points NOTIFY pointsChanged)
    // Length of the line on screen, in logical pixels.
    Q_PROPERTY(double screenLength READ screenLength NOTIFY pointsChanged)

public:
    explicit MapPolyline(QQuickItem *parent = nullptr);

    QVariantList path() const { return m_path; }
    void setPath(const QVariantList &path);
    QVariantList points() const;
    QList<QPointF> screenPoints() const { return m_points; }
    double screenLength() const;

signals:
    void pathChanged();
    void pointsChanged();

protected:
    void relayout() override;

private:
    QVariantList m_path;
    QList<QPointF> m_points;
};

} // namespace noonstride
