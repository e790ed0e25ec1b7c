#pragma once

#include "map_layer_item.h"

namespace noonstride {

// A box of its own size centred on a coordinate of the map it lives in, never turned with the map. Its
// children draw the marker and take its taps. `inView` says whether the box overlaps the map's area:
// children bind their visibility to it, so a map of hundreds of places draws only those on screen.
class MapMarkerItem : public MapLayerItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double latitude READ latitude WRITE setLatitude NOTIFY coordinateChanged)
    Q_PROPERTY(double longitude READ longitude WRITE setLongitude NOTIFY coordinateChanged)
    Q_PROPERTY(bool inView READ inView NOTIFY inViewChanged)

public:
    explicit MapMarkerItem(QQuickItem *parent = nullptr);

    double latitude() const { return m_latitude; }
    void setLatitude(double latitude);
    double longitude() const { return m_longitude; }
    void setLongitude(double longitude);
    bool inView() const { return m_inView; }

signals:
    void coordinateChanged();
    void inViewChanged();

protected:
    void relayout() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    bool m_positioning = false;
    bool m_inView = true;
};

} // namespace noonstride
