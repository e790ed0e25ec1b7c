#pragma once

#include "map_camera.h"
#include "map_gestures.h"
#include "tile_fetcher.h"
#include "tile_layout.h"
#include "tile_source.h"
#include "web_mercator.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QVariantMap>

namespace noonstride {

class MapAttribution;

// A slippy map of raster tiles in Web Mercator. The item draws the tiles; its children are the layers
// above them, in the order they are declared: a MapPolyline for lines, MapMarkerItems for markers
// centred on their coordinates. Drag pans, the wheel, a pinch and a double click zoom around the
// pointer, and a tap reports its coordinate through `tapped`. "© OpenStreetMap contributors" is always
// shown at the bottom right.
class TileMap : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        noonstride::TileSource *tileSource READ tileSource WRITE setTileSource NOTIFY tileSourceChanged)
    // The map's own camera until a tab hands in the one it keeps.
    Q_PROPERTY(noonstride::MapCamera *camera READ camera WRITE setCamera NOTIFY cameraChanged)
    // Where the camera starts when the map is created; changes afterwards do not move it.
    Q_PROPERTY(double initialLatitude READ initialLatitude WRITE setInitialLatitude NOTIFY initialViewChanged)
    Q_PROPERTY(
        double initialLongitude READ initialLongitude WRITE setInitialLongitude NOTIFY initialViewChanged)
    Q_PROPERTY(double initialZoom READ initialZoom WRITE setInitialZoom NOTIFY initialViewChanged)
    Q_PROPERTY(bool interactive READ isInteractive WRITE setInteractive NOTIFY interactiveChanged)
    // Shown where no tile (and no stand-in from another zoom level) has arrived yet.
    Q_PROPERTY(
        QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged)

public:
    explicit TileMap(QQuickItem *parent = nullptr);
    ~TileMap() override;

    TileSource *tileSource() const { return m_source; }
    void setTileSource(TileSource *source);
    MapCamera *camera() const { return m_camera; }
    void setCamera(MapCamera *camera);
    double initialLatitude() const { return m_initialLatitude; }
    void setInitialLatitude(double latitude);
    double initialLongitude() const { return m_initialLongitude; }
    void setInitialLongitude(double longitude);
    double initialZoom() const { return m_initialZoom; }
    void setInitialZoom(double zoom);
    bool isInteractive() const { return m_interactive; }
    void setInteractive(bool interactive);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

    // A point in the item's coordinates for a coordinate, and back ({latitude, longitude}).
    Q_INVOKABLE QPointF fromCoordinate(double latitude, double longitude) const;
    Q_INVOKABLE QVariantMap toCoordinate(QPointF point) const;
    QPointF fromCoordinate(GeoCoordinate coordinate) const;
    GeoCoordinate coordinateAt(QPointF point) const;

    // The tiles the last layout found in view (columns wrapped), nearest the centre first.
    QList<TileKey> visibleTiles() const { return m_visibleTiles; }
    bool allVisibleTilesLoaded() const;
    const TileFetcher &fetcher() const { return m_fetcher; }

signals:
    void tileSourceChanged();
    void cameraChanged();
    void initialViewChanged();
    void interactiveChanged();
    void backgroundColorChanged();
    // The camera moved or the map changed size: layers follow.
    void viewChanged();
    void tapped(double latitude, double longitude);

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void wheelEvent(QWheelEvent *event) override;
    void touchEvent(QTouchEvent *event) override;
    void touchUngrabEvent() override;
    bool childMouseEventFilter(QQuickItem *item, QEvent *event) override;

private:
    void onViewChanged();
    void onImageReady(TileKey key);
    void applyZoomRange();
    bool isShown() const;
    // A tap ended at `point`: reported as a coordinate.
    void reportTap(QPointF point);
    void layoutTiles(const mercator::View &view);

    // Not owned; cleared when the source is destroyed.
    TileSource *m_source = nullptr;
    MapCamera *m_ownCamera;
    // Never null: the handed-in camera or m_ownCamera.
    MapCamera *m_camera = nullptr;
    TileFetcher m_fetcher;
    MapAttribution *m_attribution;
    MapGestures m_gestures{nullptr};

    double m_initialLatitude;
    double m_initialLongitude;
    double m_initialZoom;
    bool m_interactive = true;
    QColor m_backgroundColor{0xF2, 0xEF, 0xE9};

    QList<TilePiece> m_pieces;
    QList<TileKey> m_visibleTiles;
    int m_tileZoom = 0;
};

} // namespace noonstride
