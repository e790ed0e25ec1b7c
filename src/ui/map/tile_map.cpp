#include "tile_map.h"

#include "map_attribution.h"
#include "tile_source.h"

#include <QGuiApplication>
#include <QNativeGestureEvent>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGTexture>
#include <QStyleHints>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace noonstride {
namespace {

// How far up the pyramid a missing tile looks for a loaded ancestor to scale up in its place.
constexpr int maximumStandInLevels = 8;
// Zoom levels per wheel notch (120 eighths of a degree).
constexpr double zoomPerWheelNotch = 0.5;
constexpr int doubleClickZoomMs = 220;
// Textures kept for tiles not drawn in the current frame, so that zooming back and forth re-uploads little.
constexpr qsizetype spareTextures = 128;

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// The scene graph side: a background and one image node per draw command, with the textures made from
// tile images kept by the image's cache key. Lives on the render thread.
class TileMapNode : public QSGNode
{
public:
    ~TileMapNode() override
    {
        for (const TextureEntry &entry : std::as_const(m_textures))
            delete entry.texture;
    }

    void setBackground(QQuickWindow *window, const QRectF &rect, const QColor &color)
    {
        const bool isNew = !m_background;
        if (isNew)
            m_background = window->createRectangleNode();
        m_background->setRect(rect);
        m_background->setColor(color);
        if (isNew)
            appendChildNode(m_background);
    }

    // The index-th quad of the frame. A new node gets everything before it joins the tree: the software
    // renderer looks at a node's texture as soon as it is added.
    void setImage(qsizetype index, QQuickWindow *window, QSGTexture *texture, const QRectF &source,
                  const QRectF &target)
    {
        const bool isNew = qsizetype(m_images.size()) <= index;
        QSGImageNode *node = isNew ? window->createImageNode() : m_images[size_t(index)];
        if (isNew) {
            node->setOwnsTexture(false);
            node->setFiltering(QSGTexture::Linear);
        }
        node->setTexture(texture);
        node->setSourceRect(source);
        node->setRect(target);
        if (isNew) {
            appendChildNode(node);
            m_images.push_back(node);
        }
    }

    void dropImageNodesFrom(qsizetype count)
    {
        while (qsizetype(m_images.size()) > count) {
            QSGImageNode *node = m_images.back();
            m_images.pop_back();
            removeChildNode(node);
            delete node;
        }
    }

    QSGTexture *texture(const QImage &image, QQuickWindow *window)
    {
        TextureEntry &entry = m_textures[image.cacheKey()];
        if (!entry.texture)
            entry.texture = window->createTextureFromImage(image);
        entry.frame = m_frame;
        return entry.texture;
    }

    void beginFrame() { ++m_frame; }

    // Called after every image node of the frame has its texture: only textures not drawn now go.
    void evictTextures()
    {
        const qsizetype inUse =
            std::count_if(m_textures.cbegin(), m_textures.cend(),
                          [this](const TextureEntry &entry) { return entry.frame == m_frame; });
        qsizetype excess = m_textures.size() - inUse - spareTextures;
        if (excess <= 0)
            return;
        std::vector<std::pair<quint64, qint64>> candidates;
        for (auto it = m_textures.cbegin(); it != m_textures.cend(); ++it) {
            if (it->frame != m_frame)
                candidates.emplace_back(it->frame, it.key());
        }
        std::sort(candidates.begin(), candidates.end());
        for (const auto &[frame, key] : candidates) {
            if (excess-- <= 0)
                break;
            delete m_textures.take(key).texture;
        }
    }

private:
    struct TextureEntry
    {
        QSGTexture *texture = nullptr;
        quint64 frame = 0;
    };

    QSGRectangleNode *m_background = nullptr;
    std::vector<QSGImageNode *> m_images;
    QHash<qint64, TextureEntry> m_textures;
    quint64 m_frame = 0;
};

} // namespace

TileMap::TileMap(QQuickItem *parent)
    : QQuickItem(parent), m_ownCamera(new MapCamera(this)),
      m_initialLatitude(std::numeric_limits<double>::quiet_NaN()),
      m_initialLongitude(std::numeric_limits<double>::quiet_NaN()),
      m_initialZoom(std::numeric_limits<double>::quiet_NaN())
{
    setFlag(ItemHasContents);
    setClip(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    setFiltersChildMouseEvents(true);

    m_attribution = new MapAttribution(this);
    m_attribution->setZ(std::numeric_limits<float>::max());

    m_zoomAnimation.setDuration(doubleClickZoomMs);
    m_zoomAnimation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_zoomAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &zoom) { m_camera->zoomAround(m_zoomAnchor, zoom.toDouble()); });

    setCamera(nullptr);
}

TileMap::~TileMap() = default;

void TileMap::setTileSource(TileSource *source)
{
    if (source == m_source)
        return;
    if (m_source)
        m_source->disconnect(this);
    m_source = source;
    if (m_source) {
        connect(m_source, &TileSource::imageReady, this, &TileMap::onImageReady);
        connect(m_source, &QObject::destroyed, this, [this] { setTileSource(nullptr); });
    }
    m_fetcher.setSource(source);
    applyZoomRange();
    polish();
    emit tileSourceChanged();
}

void TileMap::setCamera(MapCamera *camera)
{
    MapCamera *effective = camera ? camera : m_ownCamera;
    if (effective == m_camera)
        return;
    if (m_camera)
        m_camera->disconnect(this);
    m_zoomAnimation.stop();
    m_camera = effective;
    connect(m_camera, &MapCamera::viewChanged, this, &TileMap::onViewChanged);
    connect(m_camera, &QObject::destroyed, this, [this] { setCamera(nullptr); });
    applyZoomRange();
    m_camera->setViewport(size());
    onViewChanged();
    emit cameraChanged();
}

void TileMap::setInitialLatitude(double latitude)
{
    if (latitude == m_initialLatitude)
        return;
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
    return m_source && std::all_of(m_visibleTiles.cbegin(), m_visibleTiles.cend(),
                                   [this](const TileKey &key) { return m_source->hasImage(key); });
}

void TileMap::componentComplete()
{
    QQuickItem::componentComplete();
    if (std::isfinite(m_initialLatitude) && std::isfinite(m_initialLongitude))
        m_camera->moveTo(m_initialLatitude, m_initialLongitude,
                         std::isfinite(m_initialZoom) ? m_initialZoom : m_camera->zoom());
}

void TileMap::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    m_attribution->setPosition(QPointF(newGeometry.width() - m_attribution->width(),
                                       newGeometry.height() - m_attribution->height()));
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
        polish();
    }
}

bool TileMap::isShown() const
{
    return window() && isVisible();
}

void TileMap::applyZoomRange()
{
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
    if (!m_source || !isShown() || size().isEmpty()) {
        m_commands.clear();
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
    const int minimumZoom = m_source->minimumZoom();
    const int maximumZoom = m_source->maximumZoom();
    m_tileZoom = mercator::tileZoomFor(view.zoom, minimumZoom, maximumZoom);
    const mercator::TileRange range = mercator::visibleTiles(view, m_tileZoom);

    QList<DrawCommand> standIns;
    QList<DrawCommand> childStandIns;
    QList<DrawCommand> tiles;
    struct Wanted
    {
        TileKey key;
        double distance;
    };
    std::vector<Wanted> wanted;
    QSet<TileKey> seen;
    const QPointF middle(view.viewport.width() / 2.0, view.viewport.height() / 2.0);

    for (int y = range.firstY; y <= range.lastY; ++y) {
        for (int x = range.firstX; x <= range.lastX; ++x) {
            const TileKey key{m_tileZoom, mercator::wrapColumn(x, m_tileZoom), y};
            const QRectF target = mercator::tileScreenRect(view, m_tileZoom, x, y);
            if (!seen.contains(key)) {
                seen.insert(key);
                wanted.push_back({key, distance(target.center(), middle)});
            }
            const QImage image = m_source->image(key);
            if (!image.isNull()) {
                tiles.append({image, QRectF(QPointF(0, 0), QSizeF(image.size())), target});
                continue;
            }
            // While the tile loads, the nearest loaded ancestor stands in, scaled up...
            for (int levels = 1; levels <= maximumStandInLevels && m_tileZoom - levels >= minimumZoom;
                 ++levels) {
                const TileKey ancestorKey{m_tileZoom - levels, key.x >> levels, key.y >> levels};
                const QImage ancestor = m_source->image(ancestorKey);
                if (ancestor.isNull())
                    continue;
                const int mask = (1 << levels) - 1;
                const double partWidth = ancestor.width() / std::exp2(levels);
                const double partHeight = ancestor.height() / std::exp2(levels);
                standIns.append(
                    {ancestor,
                     QRectF((key.x & mask) * partWidth, (key.y & mask) * partHeight, partWidth, partHeight),
                     target});
                break;
            }
            // ...and the children already loaded (after zooming out) cover it where they can.
            if (m_tileZoom + 1 > maximumZoom)
                continue;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const QImage child = m_source->image({m_tileZoom + 1, 2 * key.x + dx, 2 * key.y + dy});
                    if (child.isNull())
                        continue;
                    childStandIns.append(
                        {child, QRectF(QPointF(0, 0), QSizeF(child.size())),
                         mercator::tileScreenRect(view, m_tileZoom + 1, 2 * x + dx, 2 * y + dy)});
                }
            }
        }
    }

    m_commands = standIns + childStandIns + tiles;

    std::stable_sort(wanted.begin(), wanted.end(),
                     [](const Wanted &a, const Wanted &b) { return a.distance < b.distance; });
    m_visibleTiles.clear();
    QList<TileKey> missing;
    for (const Wanted &entry : wanted) {
        m_visibleTiles.append(entry.key);
        if (!m_source->hasImage(entry.key))
            missing.append(entry.key);
    }
    m_fetcher.setWanted(missing);
}

QSGNode *TileMap::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<TileMapNode *>(oldNode);
    if (!node)
        node = new TileMapNode;
    QQuickWindow *quickWindow = window();
    node->beginFrame();

    node->setBackground(quickWindow, boundingRect(), m_backgroundColor);

    qsizetype index = 0;
    for (const DrawCommand &command : std::as_const(m_commands)) {
        node->setImage(index++, quickWindow, node->texture(command.image, quickWindow), command.source,
                       command.target);
    }
    node->dropImageNodesFrom(index);
    node->evictTextures();
    return node;
}

// Pointer handling: a press that moves less than the drag distance is a tap; beyond it the map pans, and
// the point first pressed stays under the pointer.

void TileMap::beginPress(QPointF point)
{
    m_pressed = true;
    m_dragging = false;
    m_tapSuppressed = false;
    m_pressPoint = point;
    m_lastPoint = point;
}

bool TileMap::dragTo(QPointF point)
{
    if (!m_pressed)
        return false;
    if (!m_dragging && distance(point, m_pressPoint) >= QGuiApplication::styleHints()->startDragDistance()) {
        m_dragging = true;
        m_zoomAnimation.stop();
    }
    if (m_dragging) {
        m_camera->panBy(point - m_lastPoint);
        m_lastPoint = point;
    }
    return m_dragging;
}

void TileMap::finishPress(QPointF point)
{
    const bool wasTap = m_pressed && !m_dragging && !m_tapSuppressed;
    m_pressed = false;
    m_dragging = false;
    m_tapSuppressed = false;
    if (wasTap) {
        const GeoCoordinate coordinate = coordinateAt(point);
        emit tapped(coordinate.latitude, coordinate.longitude);
    }
}

void TileMap::animateZoom(QPointF anchor, double targetZoom)
{
    m_zoomAnimation.stop();
    m_zoomAnchor = anchor;
    m_zoomAnimation.setStartValue(m_camera->zoom());
    m_zoomAnimation.setEndValue(std::clamp(targetZoom, m_camera->minimumZoom(), m_camera->maximumZoom()));
    m_zoomAnimation.start();
}

void TileMap::mousePressEvent(QMouseEvent *event)
{
    if (!m_interactive) {
        event->ignore();
        return;
    }
    beginPress(event->position());
    event->accept();
}

void TileMap::mouseMoveEvent(QMouseEvent *event)
{
    dragTo(event->position());
    event->accept();
}

void TileMap::mouseReleaseEvent(QMouseEvent *event)
{
    finishPress(event->position());
    event->accept();
}

void TileMap::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_interactive) {
        event->ignore();
        return;
    }
    beginPress(event->position());
    m_tapSuppressed = true;
    animateZoom(event->position(), std::round(m_camera->zoom()) + 1.0);
    event->accept();
}

void TileMap::mouseUngrabEvent()
{
    m_pressed = false;
    m_dragging = false;
    m_tapSuppressed = false;
}

void TileMap::wheelEvent(QWheelEvent *event)
{
    if (!m_interactive) {
        event->ignore();
        return;
    }
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0.0) {
        event->ignore();
        return;
    }
    m_zoomAnimation.stop();
    m_camera->zoomAround(event->position(), m_camera->zoom() + notches * zoomPerWheelNotch);
    event->accept();
}

void TileMap::touchEvent(QTouchEvent *event)
{
    if (!m_interactive) {
        event->ignore();
        return;
    }
    QList<QPointF> points;
    for (const QEventPoint &point : event->points()) {
        if (point.state() != QEventPoint::Released)
            points.append(point.position());
    }
    if (points.size() >= 2) {
        const QPointF centre = (points[0] + points[1]) / 2.0;
        const double spread = distance(points[0], points[1]);
        if (m_pinching && m_pinchDistance > 0.0 && spread > 0.0) {
            m_camera->zoomAround(m_pinchCentre, m_camera->zoom() + std::log2(spread / m_pinchDistance));
            m_camera->panBy(centre - m_pinchCentre);
        }
        m_zoomAnimation.stop();
        m_pinching = true;
        m_pressed = false;
        m_pinchCentre = centre;
        m_pinchDistance = spread;
    } else if (points.size() == 1) {
        if (m_pinching) {
            // Back to one finger after a pinch: pan from here on, never a tap.
            m_pinching = false;
            beginPress(points[0]);
            m_dragging = true;
        } else if (!m_pressed) {
            beginPress(points[0]);
        } else {
            dragTo(points[0]);
        }
    } else {
        if (!m_pinching && !event->points().isEmpty())
            finishPress(event->points().constFirst().position());
        m_pinching = false;
        m_pressed = false;
        m_dragging = false;
    }
    event->accept();
}

void TileMap::touchUngrabEvent()
{
    m_pinching = false;
    m_pressed = false;
    m_dragging = false;
}

bool TileMap::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture && m_interactive) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            const QPointF point = mapFromScene(gesture->scenePosition());
            m_camera->zoomAround(point, m_camera->zoom() + std::log2(1.0 + gesture->value()));
            event->accept();
            return true;
        }
    }
    return QQuickItem::event(event);
}

// A press on a marker goes to the marker; once it moves like a drag the map takes it over and pans.
bool TileMap::childMouseEventFilter(QQuickItem *item, QEvent *event)
{
    if (!m_interactive || item == m_attribution)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            beginPress(mapFromScene(mouse->scenePosition()));
        // The child under the press takes the tap; the map only gets one if the child refuses the press.
        m_tapSuppressed = true;
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const bool wasDragging = m_dragging;
        if (dragTo(mapFromScene(mouse->scenePosition()))) {
            if (!wasDragging)
                grabMouse();
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            finishPress(mapFromScene(static_cast<QMouseEvent *>(event)->scenePosition()));
            return true;
        }
        m_pressed = false;
        m_tapSuppressed = false;
        return false;
    default:
        return false;
    }
}

} // namespace noonstride
