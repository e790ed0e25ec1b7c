/*
 * Builds the requests for one tile server and keeps decoded tiles in a memory cache shared by
 * every map. The constructor sizes that cache in kilobytes and may give the network manager a disk
 * cache. tileRequest joins the URL template, the user agent, the cache policy and the HTTP limits
 * into one request. insertImage stores a decoded tile and announces it with imageReady; image and
 * hasImage then find it until the cache evicts it.
 */
#include "tile_source.h"

#include "build_config.h"
#include "tile_disk_cache.h"

#include <QNetworkAccessManager>
#include <QStandardPaths>

namespace noonstride {

TileSource::TileSource(QNetworkAccessManager *network, Options options, QObject *parent)
    : QObject(parent), m_network(network), m_options(std::move(options))
{
    // The cache counts cost in kilobytes, the unit insertImage charges, so the default 96 MiB
    // gives a limit of 98304. The floor of 1 keeps the limit positive when the budget is under a
    // kilobyte.
    m_images.setMaxCost(std::max<qint64>(m_options.memoryCacheBytes / 1024, 1));
    // Only a manager without a cache gets one, so a cache the application already set is kept.
    if (m_network && !m_network->cache() && !m_options.diskCacheDirectory.isEmpty())
        m_network->setCache(new TileDiskCache(m_options.diskCacheDirectory, m_network));
}

TileSource::TileSource(QNetworkAccessManager *network, QObject *parent)
    : TileSource(network, Options(), parent)
{
}

QString TileSource::defaultDiskCacheDirectory()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // With no writable cache location the path is empty, which the options treat as no disk cache.
    return base.isEmpty() ? QString() : base + QStringLiteral("/tiles");
}

QByteArray TileSource::userAgent()
{
    return QByteArray("noonstride_app/") + build::version + " (Noonstride desktop lunch log; Qt)";
}

QUrl TileSource::tileUrl(TileKey key) const
{
    QString url = m_options.urlTemplate;
    // Each placeholder is replaced wherever it appears: "{z}/{x}/{y}" with zoom 3, column 5 and
    // row 2 gives "3/5/2".
    url.replace(QStringLiteral("{z}"), QString::number(key.zoom))
        .replace(QStringLiteral("{x}"), QString::number(key.x))
        .replace(QStringLiteral("{y}"), QString::number(key.y));
    return QUrl(url);
}

QNetworkRequest TileSource::tileRequest(TileKey key, bool retry) const
{
    QNetworkRequest request(tileUrl(key));
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    // The default load control follows the server's expiry; the other choices that reach the network
    // (AlwaysNetwork) would send no-cache headers, which the tile servers forbid.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         retry ? QNetworkRequest::PreferCache : QNetworkRequest::PreferNetwork);
    applyHttpLimits(request, requestLimits());
    return request;
}

HttpLimits TileSource::requestLimits() const
{
    return HttpLimits{
        .deadline = m_options.requestDeadline,
        .maxBodyBytes = m_options.maximumTileBytes,
        .redirects = RedirectPolicy::sameHostHttps,
    };
}

QImage TileSource::image(TileKey key) const
{
    const QImage *image = m_images.object(key);
    return image ? *image : QImage();
}

void TileSource::insertImage(TileKey key, const QImage &image)
{
    if (image.isNull())
        return;
    // Cost is the image size in kilobytes, at least 1: a 256 by 256 tile of 262144 bytes costs
    // 256.
    m_images.insert(key, new QImage(image), std::max<qint64>(image.sizeInBytes() / 1024, 1));
    emit imageReady(key);
}

} // namespace noonstride
