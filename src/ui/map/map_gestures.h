#pragma once

// The map's pointer input turned into camera moves. A press that moves less than the drag distance is a
// tap; beyond it the map pans and the point first pressed stays under the pointer. The wheel zooms around
// the pointer, a double click zooms in one level around it (animated), two fingers zoom around their
// centre and pan as it moves, and a touchpad's zoom gesture zooms around its point.
#include <QList>
#include <QPointF>
#include <QVariantAnimation>

namespace noonstride {

class MapCamera;

class MapGestures
{
public:
    explicit MapGestures(MapCamera *camera);
    MapGestures(const MapGestures &) = delete;
    MapGestures &operator=(const MapGestures &) = delete;

    // The camera moved from now on; a zoom animation on the previous one stops.
    void setCamera(MapCamera *camera);

    // One press: the mouse, or one finger.
    void press(QPointF point);
    // True once the pointer has moved far enough from the press to count as a drag; the map then pans.
    bool dragTo(QPointF point);
    bool isDragging() const { return m_dragging; }
    // The press ends; true when it was a tap.
    bool release();
    // The press goes on, but ends without a tap: a child of the map took it, or it began a double click.
    void suppressTap() { m_tapSuppressed = true; }
    // The press was taken away (a mouse ungrab): it ends without a tap.
    void cancelPress();

    void doubleClick(QPointF point);
    // `notches`: the wheel's turn in notches of 120 eighths of a degree, positive away from the user.
    void wheel(QPointF point, double notches);
    // The touch points still held, in order. True when the last finger was lifted and ended a tap.
    bool touch(const QList<QPointF> &held);
    // The touch was taken away (a touch ungrab).
    void cancelTouch();
    // A touchpad's zoom gesture: `value` is the change of scale since the last one.
    void zoomGesture(QPointF point, double value);

private:
    void animateZoom(QPointF anchor, double targetZoom);

    MapCamera *m_camera;
    QVariantAnimation m_zoomAnimation;
    QPointF m_zoomAnchor;

    bool m_pressed = false;
    bool m_dragging = false;
    bool m_tapSuppressed = false;
    QPointF m_pressPoint;
    QPointF m_lastPoint;
    bool m_pinching = false;
    QPointF m_pinchCentre;
    double m_pinchDistance = 0.0;
};

} // namespace noonstride
