#pragma once

#include "web_mercator.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <span>

namespace noonstride {

// The camera of a TileMap: the world point at the middle of the map and a fractional zoom, no rotation.
// A tab creates one and keeps it for as long as it lives, so that the position survives redrawing; the
// map reports its size here, and the tab moves the camera through moveTo and fitCoordinates.
class MapCamera : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double latitude READ latitude NOTIFY viewChanged)
    Q_PROPERTY(double longitude READ longitude NOTIFY viewChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY viewChanged)
    Q_PROPERTY(double minimumZoom READ minimumZoom NOTIFY zoomRangeChanged)
    Q_PROPERTY(double maximumZoom READ maximumZoom NOTIFY zoomRangeChanged)
    // False until the camera was first moved (by a map's initial view, the user or the tab).
    Q_PROPERTY(bool positioned READ isPositioned NOTIFY viewChanged)

public:
    explicit MapCamera(QObject *parent = nullptr);

    double latitude() const { return mercator::unproject(m_centre).latitude; }
    double longitude() const { return mercator::unproject(m_centre).longitude; }
    double zoom() const { return m_zoom; }
    QPointF centre() const { return m_centre; }
    double minimumZoom() const { return m_minimumZoom; }
    double maximumZoom() const { return m_maximumZoom; }
    bool isPositioned() const { return m_positioned; }
    QSizeF viewport() const { return m_viewport; }
    mercator::View view() const { return {m_centre, m_zoom, m_viewport}; }

    Q_INVOKABLE void moveTo(double latitude, double longitude, double zoom);
    // `coordinates`: a list of {latitude, longitude} objects. Before the map has a size the fit waits for it.
    Q_INVOKABLE void fitCoordinates(const QVariantList &coordinates, double padding);
    void fitCoordinates(std::span<const GeoCoordinate> coordinates, double padding);

    // Screen points are in the map's logical pixels, origin at its top-left corner.
    QPointF fromCoordinate(GeoCoordinate coordinate) const;
    GeoCoordinate toCoordinate(QPointF screen) const;

    // Gestures: the world moves with the pointer; zooming keeps the world point under `screen` in place.
    void panBy(QPointF screenDelta);
    void zoomAround(QPointF screen, double zoom);

    // Set by the map that shows this camera.
    void setViewport(QSizeF viewport);
    void setZoomRange(double minimumZoom, double maximumZoom);

    // The world's canonical copy: x in [0, 1), y in [0, 1].
    static QPointF normalised(QPointF world);

signals:
    void viewChanged();
    void zoomRangeChanged();

private:
    void setView(QPointF centre, double zoom);

    QPointF m_centre{0.5, 0.5};
    double m_zoom = 0.0;
    double m_minimumZoom = 0.0;
    double m_maximumZoom = 19.0;
    bool m_positioned = false;
    QSizeF m_viewport;
    // A fit asked for before the map had a size.
    std::function<void()> m_pendingFit;
};

} // namespace noonstride
