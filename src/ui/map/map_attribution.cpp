#include "map_attribution.h"

#include <QCursor>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace noonstride {
namespace {

constexpr double horizontalPadding = 6.0;
constexpr double verticalPadding = 2.0;

} // namespace

MapAttribution::MapAttribution(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    m_font.setPixelSize(11);
    const QFontMetricsF metrics(m_font);
    // The size is the text's advance plus 6 pixels on each side and its line height plus 2 above
    // and below, rounded up so that no glyph is clipped.
    setSize(QSizeF(std::ceil(metrics.horizontalAdvance(QString::fromUtf8(text)) + 2 * horizontalPadding),
                   std::ceil(metrics.height() + 2 * verticalPadding)));
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::PointingHandCursor);
    setAntialiasing(true);
}

void MapAttribution::paint(QPainter *painter)
{
    painter->fillRect(boundingRect(), QColor(255, 255, 255, 200));
    painter->setFont(m_font);
    painter->setPen(QColor(0x33, 0x33, 0x33));
    painter->drawText(boundingRect(), Qt::AlignCenter, QString::fromUtf8(text));
}

void MapAttribution::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press makes this item the grabber, so the release comes here and the press
    // does not reach the map beneath.
    event->accept();
}

void MapAttribution::mouseReleaseEvent(QMouseEvent *event)
{
    // A release that is no longer over the strip opens nothing, so sliding off the strip before
    // letting go cancels the click.
    if (contains(event->position()))
        QDesktopServices::openUrl(QUrl(QString::fromLatin1(copyrightUrl)));
}

} // namespace noonstride
