/*
 * Joins a camera, a tile source, a fetcher and gesture handling into one item. Camera moves, size
 * or visibility changes and newly ready images all lead to `polish`. `updatePolish` then lays out
 * the tiles, keeps the pieces and visible keys, and passes the keys missing from memory to the
 * fetcher. `updatePaintNode` turns the kept pieces into scene-graph nodes. Pointer, wheel, touch
 * and native zoom input drive `MapGestures` while the map is interactive. The child filter lets a
 * marker take a press while a drag that starts on it still pans the map.
 */
#include "tile_map.h"

#include "map_attribution.h"
#include "tile_layout.h"
#include "tile_map_node.h"
#include "tile_source.h"

#include <QNativeGestureEvent>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>
#include <limits>

namespace noonstride {

// NaN means "not set"; `componentComplete` uses an initial value only when it is finite.
TileMap::TileMap(QQuickItem *parent)
    : QQuickItem(parent), m_ownCamera(new MapCamera(this)),
      m_initialLatitude(std::numeric_limits<double>::quiet_NaN()),
      m_initialLongitude(std::numeric_limits<double>::quiet_NaN()),
      m_initialZoom(std::numeric_limits<double>::quiet_NaN())
{
    // Without this flag `updatePaintNode` would never be called.
    setFlag(ItemHasContents);
    setClip(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    // This routes presses on child layers, such as markers, through `childMouseEventFilter`.
    setFiltersChildMouseEvents(true);

    m_attribution = new MapAttribution(this);
    // The highest z keeps the attribution above every layer child.
    m_attribution->setZ(std::numeric_limits<float>::max());

    // `m_camera` is still null here, so this call selects `m_ownCamera`, connects it and sizes it.
    setCamera(nullptr);
}

TileMap::~TileMap() = default;

void TileMap::setTileSource(TileSource *source)
{
    if (source == m_source)
        return;
    // Dropping the old source's connections keeps its `imageReady` from triggering relayouts.
    if (m_source)
        m_source->disconnect(this);
    m_source = source;
    if (m_source) {
        connect(m_source, &TileSource::imageReady, this, &TileMap::onImageReady);
        // Clearing the pointer on destruction means `m_source` never points at a destroyed source.
        connect(m_source, &QObject::destroyed, this, [this] { setTileSource(nullptr); });
    }
    // The fetcher follows the same source. The zoom range and the layout are then recomputed for
    // it.
    m_fetcher.setSource(source);
    applyZoomRange();
    polish();
    emit tileSourceChanged();
}

void TileMap::setCamera(MapCamera *camera)
{
    // A null camera means this map's own camera, so `m_camera` is never null after construction.
    MapCamera *effective = camera ? camera : m_ownCamera;
    if (effective == m_camera)
        return;
    if (m_camera)
        m_camera->disconnect(this);
    m_camera = effective;
    m_gestures.setCamera(m_camera);
    connect(m_camera, &MapCamera::viewChanged, this, &TileMap::onViewChanged);
    connect(m_camera, &QObject::destroyed, this, [this] { setCamera(nullptr); });
    applyZoomRange();
    // A handed-in camera gets this item's size before its view is read.
    m_camera->setViewport(size());
    onViewChanged();
    emit cameraChanged();
}

void TileMap::setInitialLatitude(double latitude)
{
    if (latitude == m_initialLatitude)
        return;
    // The value is only stored; `componentComplete` reads it once.
    m_initialLatitude = latitude;
    emit initialViewChanged();
}

void TileMap::setInitialLongitude(double longitude)
{
    if (longitude == m_initialLongitude)
        return;
    m_initialLongitude = longitude;
    emit initialViewChanged();
}

void TileMap::setInitialZoom(double zoom)
{
    if (zoom == m_initialZoom)
        return;
    m_initialZoom = zoom;
    emit initialViewChanged();
}

void TileMap::setInteractive(bool interactive)
{
    if (interactive == m_interactive)
        return;
    m_interactive = interactive;
    emit interactiveChanged();
}

void TileMap::setBackgroundColor(const QColor &color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    // A colour change needs a repaint, not a new layout.
    update();
    emit backgroundColorChanged();
}

QPointF TileMap::fromCoordinate(double latitude, double longitude) const
{
    return fromCoordinate(GeoCoordinate{latitude, longitude});
}

QVariantMap TileMap::toCoordinate(QPointF point) const
{
    const GeoCoordinate coordinate = coordinateAt(point);
    // The keys are the names QML reads from the returned map.
    return {{QStringLiteral("latitude"), coordinate.latitude},
            {QStringLiteral("longitude"), coordinate.longitude}};
}

QPointF TileMap::fromCoordinate(GeoCoordinate coordinate) const
{
    return m_camera->fromCoordinate(coordinate);
}

GeoCoordinate TileMap::coordinateAt(QPointF point) const
{
    return m_camera->toCoordinate(point);
}

bool TileMap::allVisibleTilesLoaded() const
{
    // This is false without a source. With a source and nothing in view, `all_of` gives true.
    return m_source && std::all_of(m_visibleTiles.cbegin(), m_visibleTiles.cend(),
                                   [this](const TileKey &key) { return m_source->hasImage(key); });
}

void TileMap::componentComplete()
{
    QQuickItem::componentComplete();
    // The camera moves only when both latitude and longitude were set. Zoom is optional and
    // otherwise keeps the camera's own.
    if (std::isfinite(m_initialLatitude) && std::isfinite(m_initialLongitude))
        m_camera->moveTo(m_initialLatitude, m_initialLongitude,
                         std::isfinite(m_initialZoom) ? m_initialZoom : m_camera->zoom());
}

void TileMap::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The attribution is pinned to the bottom-right corner in item coordinates.
    m_attribution->setPosition(QPointF(newGeometry.width() - m_attribution->width(),
                                       newGeometry.height() - m_attribution->height()));
    // The camera's viewport is only touched when the size changes, not on a mere move.
    if (newGeometry.size() != oldGeometry.size()) {
        m_camera->setViewport(newGeometry.size());
        onViewChanged();
    }
}

void TileMap::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemVisibleHasChanged) {
        // A map that is not on screen wants no tiles: its requests stop, and resume once it is shown.
        if (!isShown())
            m_fetcher.setWanted({});
        // A polish runs in both cases: `updatePolish` clears everything while hidden, and lays the
        // tiles out again once the map is shown.
        polish();
    }
}

bool TileMap::isShown() const
{
    // `window()` is null while the item is in no scene.
    return window() && isVisible();
}

void TileMap::applyZoomRange()
{
    // Without a source the camera's zoom range is left as it was.
    if (m_source)
        m_camera->setZoomRange(m_source->minimumZoom(), m_source->maximumZoom());
}

void TileMap::onViewChanged()
{
    polish();
    emit viewChanged();
}

void TileMap::onImageReady(TileKey key)
{
    // Tiles of the level drawn, and the levels that stand in for it, change the picture.
    if (key.zoom <= m_tileZoom + 1 && key.zoom >= m_tileZoom - maximumStandInLevels)
        polish();
}

void TileMap::updatePolish()
{
    // Clearing the wanted list stops every request for a map that cannot be seen or has no size.
    if (!m_source || !isShown() || size().isEmpty()) {
        m_pieces.clear();
        m_visibleTiles.clear();
        m_fetcher.setWanted({});
        update();
        return;
    }
    layoutTiles(m_camera->view());
    update();
}

void TileMap::layoutTiles(const mercator::View &view)
{
    // The free function is qualified because this member shares its name.
    const TileLayout layout = noonstride::layoutTiles(view, m_source->minimumZoom(), m_source->maximumZoom(),
                                                      [this](TileKey key) { return m_source->image(key); });
    m_tileZoom = layout.tileZoom;
    m_pieces = layout.pieces;
    m_visibleTiles = layout.visible;
    QList<TileKey> missing;
    // Only keys not yet in memory go to the fetcher, kept in the nearest-first order.
    for (const TileKey &key : std::as_const(m_visibleTiles)) {
        if (!m_source->hasImage(key))
            missing.append(key);
    }
    m_fetcher.setWanted(missing);
}

QSGNode *TileMap::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    // Only this function creates the node, so a non-null `oldNode` is always a `TileMapNode`.
    auto *node = static_cast<TileMapNode *>(oldNode);
    if (!node)
        node = new TileMapNode;
    QQuickWindow *quickWindow = window();
    // The frame starts before textures are looked up, so each lookup stamps the current frame and
    // `evictTextures` spares it.
    node->beginFrame();

    node->setBackground(quickWindow, boundingRect(), m_backgroundColor);

    // One image node per piece, reused by position. Nodes past the last piece are deleted.
    qsizetype index = 0;
    for (const TilePiece &piece : std::as_const(m_pieces))
        node->setImage(index++, quickWindow, node->texture(piece.image, quickWindow), piece.source,
                       piece.target);
    node->dropImageNodesFrom(index);
    node->evictTextures();
    return node;
}

// Pointer input goes to the gestures (map_gestures.h), which move the camera; a tap selects a point.

void TileMap::reportTap(QPointF point)
{
    const GeoCoordinate coordinate = coordinateAt(point);
    emit tapped(coordinate.latitude, coordinate.longitude);
}

void TileMap::mousePressEvent(QMouseEvent *event)
{
    if (!m_interactive) {
        event->ignore();
        return;
    }
    m_gestures.press(event->position());
    event->accept();
}

void TileMap::mouseMoveEvent(QMouseEvent *event)
{
    m_gestures.dragTo(event->position());
    event->accept();
}

void TileMap::mouseReleaseEvent(QMouseEvent *event)
{
    // `release` reports whether the press ended as a tap.
    if (m_gestures.release())
        reportTap(event->position());
    event->accept();
}

void TileMap::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_interactive) {
        event->ignore();
        return;
    }
    m_gestures.doubleClick(event->position());
    event->accept();
}

void TileMap::mouseUngrabEvent()
{
    // A lost grab ends the press without a tap.
    m_gestures.cancelPress();
}

void TileMap::wheelEvent(QWheelEvent *event)
{
    if (!m_interactive) {
        event->ignore();
        return;
    }
    // 120 units make one notch, so 240 zooms two notches and a touchpad's 60 zooms half of one. A
    // purely horizontal scroll gives zero and is ignored, leaving it to other items.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0.0) {
        event->ignore();
        return;
    }
    m_gestures.wheel(event->position(), notches);
    event->accept();
}

void TileMap::touchEvent(QTouchEvent *event)
{
    if (!m_interactive) {
        event->ignore();
        return;
    }
    QList<QPointF> held;
    // The points still down are the ones passed on. When the last one lifts the list is empty, and
    // `touch` decides whether that was a tap.
    for (const QEventPoint &point : event->points()) {
        if (point.state() != QEventPoint::Released)
            held.append(point.position());
    }
    if (m_gestures.touch(held) && !event->points().isEmpty())
        reportTap(event->points().constFirst().position());
    event->accept();
}

void TileMap::touchUngrabEvent()
{
    m_gestures.cancelTouch();
}

bool TileMap::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture && m_interactive) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture's scene position is mapped into item coordinates, so the zoom centres on
            // the pointer.
            const QPointF point = mapFromScene(gesture->scenePosition());
            m_gestures.zoomGesture(point, gesture->value());
            event->accept();
            return true;
        }
    }
    return QQuickItem::event(event);
}

// A press on a marker goes to the marker; once it moves like a drag the map takes it over and pans.
bool TileMap::childMouseEventFilter(QQuickItem *item, QEvent *event)
{
    // The attribution always keeps its own input.
    if (!m_interactive || item == m_attribution)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            m_gestures.press(mapFromScene(mouse->scenePosition()));
        // The child under the press takes the tap; the map only gets one if the child refuses the press.
        m_gestures.suppressTap();
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const bool wasDragging = m_gestures.isDragging();
        // Once the movement counts as a drag, the map grabs the mouse a single time and consumes
        // the move, so the child no longer sees it.
        if (m_gestures.dragTo(mapFromScene(mouse->scenePosition()))) {
            if (!wasDragging)
                grabMouse();
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        // A release that ends a drag is consumed, so the child never takes it for a click.
        if (m_gestures.isDragging()) {
            m_gestures.release(); // a drag, never a tap
            return true;
        }
        // Otherwise the press is forgotten and the child handles the release.
        m_gestures.cancelPress();
        return false;
    default:
        return false;
    }
}

} // namespace noonstride
