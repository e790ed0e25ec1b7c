#pragma once

#include "services/http/http_client.h"
#include "web_mercator.h"

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <chrono>

class QNetworkAccessManager;

namespace noonstride {

// Where a TileMap's raster tiles come from, and the decoded tiles all maps share. Created once by the
// application with its long-lived network manager and handed to every map.
class TileSource : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A TileSource is handed in by the application.")
    Q_PROPERTY(QString urlTemplate READ urlTemplate CONSTANT)
    Q_PROPERTY(int minimumZoom READ minimumZoom CONSTANT)
    Q_PROPERTY(int maximumZoom READ maximumZoom CONSTANT)

public:
    static constexpr const char *openStreetMapUrlTemplate = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";

    struct Options
    {
        // "{z}", "{x}" and "{y}" are replaced by the tile's zoom, column and row.
        QString urlTemplate = QString::fromLatin1(openStreetMapUrlTemplate);
        int minimumZoom = 0;
        int maximumZoom = 19;
        // Folder of the HTTP disk cache; empty for none. Used only when the network manager has no
        // cache of its own yet.
        QString diskCacheDirectory = defaultDiskCacheDirectory();
        // Requests of one map running at the same time.
        int maximumRequestsInFlight = 6;
        // Attempts after the first one for a tile whose request failed; the waits double from the first.
        int maximumRetries = 3;
        std::chrono::milliseconds firstRetryDelay{1000};
        // Decoded tiles kept in memory for all maps together.
        qint64 memoryCacheBytes = 96LL * 1024 * 1024;
        // A tile's whole reply must have arrived by then; a server that drips is given up on.
        std::chrono::milliseconds requestDeadline{15000};
        // A raster tile is a few tens of kilobytes; a body beyond this is no tile.
        qint64 maximumTileBytes = 1024 * 1024;
        // Tiles are 256 (or 512) pixels square; an image declaring more is not decoded, which bounds what
        // the decoder allocates for bytes from the network.
        int maximumTileSide = 1024;
    };

    // `network` outlives the source. Its disk cache serves every GET it makes, so the application gives
    // the tiles a manager of their own.
    TileSource(QNetworkAccessManager *network, Options options, QObject *parent = nullptr);
    explicit TileSource(QNetworkAccessManager *network, QObject *parent = nullptr);

    // "tiles" under the user's cache folder.
    static QString defaultDiskCacheDirectory();
    // "noonstride_app/<version> (...)": the tile servers ask every client to name itself.
    static QByteArray userAgent();

    QString urlTemplate() const { return m_options.urlTemplate; }
    int minimumZoom() const { return m_options.minimumZoom; }
    int maximumZoom() const { return m_options.maximumZoom; }
    const Options &options() const { return m_options; }
    QNetworkAccessManager *network() const { return m_network; }

    QUrl tileUrl(TileKey key) const;
    // `retry`: an expired copy in the disk cache is better than nothing when the server just failed.
    QNetworkRequest tileRequest(TileKey key, bool retry) const;
    // Deadline and size cap of a tile request; redirects only to the same host over HTTPS.
    HttpLimits requestLimits() const;

    // A decoded tile, or a null image when it is not in memory.
    QImage image(TileKey key) const;
    bool hasImage(TileKey key) const { return m_images.contains(key); }
    void insertImage(TileKey key, const QImage &image);

signals:
    // A tile was decoded and is now in memory.
    void imageReady(noonstride::TileKey key);

private:
    QNetworkAccessManager *m_network;
    Options m_options;
    mutable QCache<TileKey, QImage> m_images;
};

} // namespace noonstride
