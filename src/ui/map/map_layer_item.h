#pragma once

#include "tile_map.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace noonstride {

// Base of the items that live inside a TileMap (directly or nested in other items) and follow its camera.
class MapLayerItem : public QQuickItem
{
    Q_OBJECT
    QML_ANONYMOUS
    // The nearest TileMap among the item's ancestors.
    Q_PROPERTY(noonstride::TileMap *map READ map NOTIFY mapChanged)

public:
    explicit MapLayerItem(QQuickItem *parent = nullptr);

    TileMap *map() const { return m_map; }

signals:
    void mapChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    // The map moved, resized or changed: place the item again.
    virtual void relayout() = 0;
    // A point in the map's coordinates, in the coordinates of this item's parent.
    QPointF fromMapToParent(QPointF point) const;

private:
    void findMap();

    QPointer<TileMap> m_map;
};

} // namespace noonstride
