/*
 * Tracks one press, one pinch and one zoom animation as flags and points, and turns each input
 * event into panBy or zoomAround calls on the current camera. A press becomes a drag only past the
 * platform's start-drag distance. release reports a tap unless the press dragged or its tap was
 * suppressed. touch is given the fingers still held after each touch event and switches between
 * pinching, a one-finger press and the end of the touch. The double-click zoom is a
 * QVariantAnimation whose values drive zoomAround around a fixed anchor.
 */
#include "map_gestures.h"

#include "map_camera.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <algorithm>
#include <cmath>

namespace noonstride {
namespace {

// Zoom levels per wheel notch.
constexpr double zoomPerWheelNotch = 0.5;
// Length of the double-click zoom animation, in milliseconds.
constexpr int doubleClickZoomMs = 220;

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

MapGestures::MapGestures(MapCamera *camera) : m_camera(camera)
{
    m_zoomAnimation.setDuration(doubleClickZoomMs);
    m_zoomAnimation.setEasingCurve(QEasingCurve::OutCubic);
    // The animation is a member: the connection ends with this object.
    QObject::connect(&m_zoomAnimation, &QVariantAnimation::valueChanged,
                     [this](const QVariant &zoom) { m_camera->zoomAround(m_zoomAnchor, zoom.toDouble()); });
}

void MapGestures::setCamera(MapCamera *camera)
{
    // The animation is stopped because its remaining frames call zoomAround on m_camera, and they
    // would otherwise land on the new camera.
    m_zoomAnimation.stop();
    m_camera = camera;
}

void MapGestures::press(QPointF point)
{
    m_pressed = true;
    m_dragging = false;
    m_tapSuppressed = false;
    m_pressPoint = point;
    m_lastPoint = point;
}

bool MapGestures::dragTo(QPointF point)
{
    if (!m_pressed)
        return false;
    if (!m_dragging && distance(point, m_pressPoint) >= QGuiApplication::styleHints()->startDragDistance()) {
        m_dragging = true;
        // A drag stops a running zoom animation so that the two do not both move the camera.
        m_zoomAnimation.stop();
    }
    if (m_dragging) {
        // The pan uses the move since the last point. The first step therefore covers the whole
        // distance moved below the threshold, which puts the pressed point back under the pointer.
        m_camera->panBy(point - m_lastPoint);
        m_lastPoint = point;
    }
    return m_dragging;
}

bool MapGestures::release()
{
    // The result is taken before the flags are reset.
    const bool wasTap = m_pressed && !m_dragging && !m_tapSuppressed;
    m_pressed = false;
    m_dragging = false;
    m_tapSuppressed = false;
    return wasTap;
}

void MapGestures::cancelPress()
{
    m_pressed = false;
    m_dragging = false;
    m_tapSuppressed = false;
}

void MapGestures::doubleClick(QPointF point)
{
    press(point);
    suppressTap();
    // The target is the next whole level above the rounded zoom: 3.4 goes to 4 and 3.6 goes to 5.
    animateZoom(point, std::round(m_camera->zoom()) + 1.0);
}

void MapGestures::wheel(QPointF point, double notches)
{
    // The animation is stopped first; otherwise its next frame would overwrite the wheel's zoom.
    m_zoomAnimation.stop();
    m_camera->zoomAround(point, m_camera->zoom() + notches * zoomPerWheelNotch);
}

bool MapGestures::touch(const QList<QPointF> &held)
{
    if (held.size() >= 2) {
        const QPointF centre = (held[0] + held[1]) / 2.0;
        const double spread = distance(held[0], held[1]);
        // The first frame with two fingers only records their centre and spread, and a zero spread
        // is never divided by.
        if (m_pinching && m_pinchDistance > 0.0 && spread > 0.0) {
            // The zoom changes by log2 of the spread ratio: fingers twice as far apart add one
            // level, and half as far take one away.
            m_camera->zoomAround(m_pinchCentre, m_camera->zoom() + std::log2(spread / m_pinchDistance));
            m_camera->panBy(centre - m_pinchCentre);
        }
        m_zoomAnimation.stop();
        m_pinching = true;
        // Clearing the press means that lifting fingers after a pinch never ends in a tap.
        m_pressed = false;
        m_pinchCentre = centre;
        m_pinchDistance = spread;
        return false;
    }
    if (held.size() == 1) {
        if (m_pinching) {
            // Back to one finger after a pinch: pan from here on, never a tap.
            m_pinching = false;
            press(held[0]);
            m_dragging = true;
        } else if (!m_pressed) {
            press(held[0]);
        } else {
            dragTo(held[0]);
        }
        return false;
    }
    // No finger is left. The touch is a tap only if it was no pinch and release reports one; a
    // pinch that fell back to one finger is dragging, so it is not a tap either.
    const bool wasTap = !m_pinching && release();
    m_pinching = false;
    m_pressed = false;
    m_dragging = false;
    return wasTap;
}

void MapGestures::cancelTouch()
{
    m_pinching = false;
    m_pressed = false;
    m_dragging = false;
}

void MapGestures::zoomGesture(QPointF point, double value)
{
    // value 1 (the scale doubled) adds one level, and 0 adds none.
    m_camera->zoomAround(point, m_camera->zoom() + std::log2(1.0 + value));
}

void MapGestures::animateZoom(QPointF anchor, double targetZoom)
{
    m_zoomAnimation.stop();
    m_zoomAnchor = anchor;
    m_zoomAnimation.setStartValue(m_camera->zoom());
    // The end value is clamped so that the animation does not run toward a zoom the camera would
    // refuse.
    m_zoomAnimation.setEndValue(std::clamp(targetZoom, m_camera->minimumZoom(), m_camera->maximumZoom()));
    m_zoomAnimation.start();
}

} // namespace noonstride
