#pragma once

#include <QQuickPaintedItem>

namespace noonstride {

// "© OpenStreetMap contributors" on a pale strip; a click opens the copyright page. Every TileMap makes
// one, so no map can be shown without it.
class MapAttribution : public QQuickPaintedItem
{
    Q_OBJECT

public:
    static constexpr const char *text = "© OpenStreetMap contributors";
    static constexpr const char *copyrightUrl = "https://www.openstreetmap.org/copyright";

    explicit MapAttribution(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QFont m_font;
};

} // namespace noonstride
